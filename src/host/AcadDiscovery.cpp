// Discovery of the installed AutoCAD products of one release in HKEY_LOCAL_MACHINE.
#include "src/host/AcadDiscovery.h"

#include "src/registry/CRegistry.h"

namespace {

// Clears the six lists together, so that a structure used a second time does not mix old entries
// with new ones.
void EmptyAll(AcadInstallations& installations)
{
    CStringArray* lists[] = {&installations.RegPaths,     &installations.RegisterIds, &installations.Locations,
                             &installations.ProductNames, &installations.Releases,    &installations.Languages};
    for (CStringArray* list : lists) {
        if (list->GetSize() != 0)
            list->RemoveAll();
    }
}

// The path starts below the root key, because the callers connect to HKEY_LOCAL_MACHINE first.
CString ReleaseKey(const char* release)
{
    return CString(AcadRootKey) + "\\" + release;
}

}  // namespace

// Walks the subkeys of the release key and opens each as a product key. A missing required value
// skips that product, while a failed enumeration or open ends the whole walk, so after -1 the
// lists may be incomplete.
int EnumAcadInstallations(const char* release, AcadInstallations& installations)
{
    EmptyAll(installations);
    const CString key = ReleaseKey(release);
    CRegistry releaseKey;
    if (!releaseKey.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr) || !releaseKey.OpenKey(key, KEY_READ))
        return -1;
    const DWORD count = releaseKey.SubkeyCount();
    if (count == 0)
        return -1;
    CString rootName;
    releaseKey.RootName(rootName);
    for (DWORD i = 0; i < count; ++i) {
        CString name;
        CString className;
        if (!releaseKey.EnumSubkey(i, name, className))
            return -1;
        // This form, with the root's name in front, is the one stored for the caller; OpenKey
        // below takes the path without it.
        const CString path = rootName + "\\" + key + "\\" + name;
        CRegistry product;
        if (!product.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr) || !product.OpenKey(key + "\\" + name, KEY_READ))
            return -1;
        CString location;
        CString productName;
        CString releaseText;
        CString language;
        if (!product.Read(AcadLocationValue, location) || !product.Read(AcadProductNameValue, productName)) {
            product.CloseKey();
            continue;
        }
        // "Release" is optional: a product named "AutoCAD 2002" without it is listed with "2002".
        if (!product.Read(AcadReleaseValue, releaseText))
            releaseText = productName.Right(4);
        if (!product.Read(AcadLanguageValue, language)) {
            product.CloseKey();
            continue;
        }
        product.CloseKey();
        // Entries are added only after all the reads are done, so a skipped product leaves no list
        // longer than the others.
        installations.RegPaths.Add(path);
        installations.RegisterIds.Add(name);
        installations.Locations.Add(location);
        installations.ProductNames.Add(productName);
        installations.Releases.Add(releaseText);
        installations.Languages.Add(language);
    }
    releaseKey.CloseKey();
    return 0;
}

// Works in two steps: "CurVer" gives the name of a subkey, and that subkey gives the location. As
// neither ProductName nor Language is asked for, this can find a product that
// EnumAcadInstallations leaves out.
int FindCurrentAcad(const char* release, CString& regPath, CString& registerId, CString& location)
{
    const CString key = ReleaseKey(release);
    CString current;
    {
        // The inner block ends the life of the release key's object before the product key is
        // opened; only the name in `current` is carried over.
        CRegistry releaseKey;
        if (!releaseKey.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr) || !releaseKey.OpenKey(key, KEY_READ))
            return -1;
        const BOOL found = releaseKey.Read(AcadCurrentValue, current);
        releaseKey.CloseKey();
        if (!found)
            return -1;
    }
    CRegistry product;
    if (!product.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr) || !product.OpenKey(key + "\\" + current, KEY_READ))
        return -1;
    CString directory;
    const BOOL found = product.Read(AcadLocationValue, directory);
    product.CloseKey();
    if (!found)
        return -1;
    // The outputs are assigned only here, after the last check, so the caller's strings keep their
    // values when -1 is returned.
    regPath = CString("HKEY_LOCAL_MACHINE") + "\\" + key + "\\" + current;
    registerId = current;
    location = directory;
    return 0;
}
