// Discovery of the installed host products of a release: which product keys are listed, in which order, and when it fails.
#include "src/host/AcadDiscovery.h"

#include "platform/win/WinReg.h"
#include "tests/host/HostFixture.h"

namespace {

using vel::test::HostTest;

class AcadDiscoveryTest : public HostTest {};

// Guards: products are listed in enumeration order with their six values;
// one lacking "Language" or "ProductName" is left out of every list; a
// missing "Release" falls back to the last four characters of the product name.
TEST_F(AcadDiscoveryTest, ListsQualifyingProductsInEnumerationOrder)
{
    AddHost("C-THIRD", "AutoCAD 2002", "Deutsch");
    AddHost("A-FIRST", "AutoCAD 2000", "English", false, "R15.0", std::nullopt);
    AddHost("B-NOLANG", "AutoCAD 2000i", std::nullopt);
    AddHost("B-SECOND", "Map", "English", false, "R15.0", std::nullopt);

    AcadInstallations found;
    found.RegisterIds.Add("stale");  // emptied first
    ASSERT_EQ(EnumAcadInstallations("R15.0", found), 0);
    ASSERT_EQ(found.GetSize(), 3);
    for (const CStringArray* list : {&found.RegPaths, &found.Locations, &found.ProductNames, &found.Releases,
                                     &found.Languages})
        EXPECT_EQ(list->GetSize(), 3);
    EXPECT_EQ(found.RegisterIds[0], "A-FIRST");
    EXPECT_EQ(found.RegisterIds[1], "B-SECOND");
    EXPECT_EQ(found.RegisterIds[2], "C-THIRD");
    EXPECT_EQ(found.RegPaths[0], "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\A-FIRST");
    EXPECT_EQ(found.Locations[0], "C:\\Hosts\\A-FIRST");
    EXPECT_EQ(found.Releases[0], "2000");  // last four characters
    EXPECT_EQ(found.Releases[1], "Map");   // shorter: all of it
    EXPECT_EQ(found.Releases[2], "15.0");
    EXPECT_EQ(found.Languages[2], "Deutsch");
}

// Guards: a missing release key, one without subkeys and a product key that
// cannot be opened fail with -1; a release whose products all lack a value
// gives 0 and nothing.
TEST_F(AcadDiscoveryTest, FailuresOfTheEnumeration)
{
    AcadInstallations found;
    EXPECT_EQ(EnumAcadInstallations("R15.0", found), -1);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Autodesk\\AutoCAD\\R16.0", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              0);
    RegCloseKey(key);
    EXPECT_EQ(EnumAcadInstallations("R16.0", found), -1);

    AddHost("ONLY", "AutoCAD 2000", std::nullopt);
    EXPECT_EQ(EnumAcadInstallations("R15.0", found), 0);
    EXPECT_EQ(found.GetSize(), 0);
}

// Guards: the current product needs only "AcadLocation"; without "CurVer" or
// with "CurVer" naming a missing key the lookup fails.
TEST_F(AcadDiscoveryTest, CurrentProductNeedsOnlyItsLocation)
{
    CString path;
    CString id;
    CString location;
    AddHost("LISTED", "AutoCAD 2000");
    EXPECT_EQ(FindCurrentAcad("R15.0", path, id, location), -1);  // no CurVer

    AddHost("NOLANG", "AutoCAD 2000", std::nullopt, true);
    ASSERT_EQ(FindCurrentAcad("r15.0", path, id, location), 0);
    EXPECT_EQ(id, "NOLANG");
    EXPECT_EQ(path, "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\r15.0\\NOLANG");
    EXPECT_EQ(location, "C:\\Hosts\\NOLANG");

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Autodesk\\AutoCAD\\R15.0", 0, KEY_ALL_ACCESS, &key), 0);
    const char gone[] = "GONE";
    ASSERT_EQ(RegSetValueEx(key, "curver", 0, REG_SZ, reinterpret_cast<const BYTE*>(gone), sizeof gone), 0);
    RegCloseKey(key);
    EXPECT_EQ(FindCurrentAcad("R15.0", path, id, location), -1);
}

}  // namespace
