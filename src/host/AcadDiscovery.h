// Discovery of the installed AutoCAD products of one release in HKEY_LOCAL_MACHINE.
#pragma once

#include "platform/afx/CString.h"

// "Software\Autodesk\AutoCAD": one subkey per release, below it one product key per installed product.
constexpr const char* AcadRootKey = "Software\\Autodesk\\AutoCAD";
// Value of the release key naming its current product key.
constexpr const char* AcadCurrentValue = "CurVer";
// Values of a product key.
constexpr const char* AcadLocationValue = "AcadLocation";
constexpr const char* AcadProductNameValue = "ProductName";
constexpr const char* AcadReleaseValue = "Release";
constexpr const char* AcadLanguageValue = "Language";

// Six parallel lists: entry i of each describes the same product key, in the
// registry's enumeration order. A product key left out is left out of all six.
struct AcadInstallations {
    CStringArray RegPaths;      // "HKEY_LOCAL_MACHINE\Software\Autodesk\AutoCAD\<release>\<key>"
    CStringArray RegisterIds;   // the product key's name
    CStringArray Locations;     // "AcadLocation"
    CStringArray ProductNames;  // "ProductName"
    CStringArray Releases;      // "Release", else the last four characters of ProductName
    CStringArray Languages;     // "Language"

    int GetSize() const { return RegisterIds.GetSize(); }
};

// Lists every product key of `release` that has "AcadLocation", "ProductName"
// and "Language". 0 when the release key was read to the end (any number of
// entries); -1 when the release key is missing or has no subkeys, a subkey name
// cannot be read or a product key cannot be opened (entries found so far stay).
int EnumAcadInstallations(const char* release, AcadInstallations& installations);
// The release's current product: the product key named by "CurVer", which
// needs only "AcadLocation". 0 with the outputs set; -1 otherwise.
int FindCurrentAcad(const char* release, CString& regPath, CString& registerId, CString& location);
