// The choice of the host product: "/t=", the current product, the selection page, and the failures with their messages.
#include "src/host/AcadSelection.h"

#include "platform/win/WinReg.h"
#include "src/wizard/InstallContext.h"
#include "tests/afx/ScriptUi.h"
#include "tests/host/HostFixture.h"

namespace {

using vel::test::HostTest;

class AcadSelectionTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        TargetAcadId.Empty();
        AcadRelease.Empty();
        AcadRegisterId.Empty();
        AcadRegPath = "stale";
        AcadDir = "stale";
        machine.WriteHostFile("Acad.ver", "R15.0\r\nignored second line\r\n");
    }
    void TearDown() override { TargetAcadId.Empty(); }

    static constexpr const char* AcadVer = "C:\\Acad.ver";
};

// Guards: "/t=" takes the listed product whose key name equals the id
// without regard to case, keeping the id as typed, and shows no page even
// when several products qualify; an unlisted id (also the current product
// when it lacks "Language") ends with the fixed English message.
TEST_F(AcadSelectionTest, TargetFromTheCommandLine)
{
    AddHost("ACAD-1", "AutoCAD 2000");
    AddHost("ACAD-2", "AutoCAD 2000i");
    AddHost("NOLANG", "AutoCAD LT", std::nullopt, true);
    {
        ScriptUi ui("");
        TargetAcadId = "acad-2";
        EXPECT_EQ(ChooseAcad(AcadVer), 0);
        EXPECT_EQ(AcadRelease, "R15.0");
        EXPECT_EQ(AcadRegisterId, "acad-2");
        EXPECT_EQ(AcadRegPath, "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-2");
        EXPECT_EQ(AcadDir, "C:\\Hosts\\ACAD-2");
        EXPECT_TRUE(ui.Lines("open ").empty()) << ui.All();
    }
    for (const char* id : {"ACAD-3", "NOLANG"}) {
        SCOPED_TRACE(id);
        ScriptUi ui("box \"not found\" caption \"Fehler\" OK\n");
        TargetAcadId = id;
        EXPECT_EQ(ChooseAcad(AcadVer), -1);
        EXPECT_TRUE(ui.Has(std::string("box owner=none flags=0x10 caption=\"Fehler\" text=\"AutoCAD with register ID ") +
                           id + " not found!\""))
            << ui.All();
    }
}

// Guards: with at most one qualifying product the release's current product
// is taken, whichever it is: also one that is not listed, and also when no
// product qualifies; without a current product message 24 names the release.
TEST_F(AcadSelectionTest, AtMostOneQualifyingProductTakesTheCurrentOne)
{
    AddHost("LISTED", "AutoCAD 2000");
    {
        ScriptUi ui("box \"AutoCAD R15.0 nicht gefunden.\\nZuallererst\" caption \"Fehler\" OK\n");
        EXPECT_EQ(ChooseAcad(AcadVer), -1);  // one listed, no "CurVer"
        EXPECT_EQ(AcadRelease, "R15.0");
    }
    AddHost("CURRENT", "AutoCAD LT", std::nullopt, true);
    {
        ScriptUi ui("");
        EXPECT_EQ(ChooseAcad(AcadVer), 0);
        EXPECT_EQ(AcadRegisterId, "CURRENT");
        EXPECT_EQ(AcadRegPath, "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\CURRENT");
        EXPECT_EQ(AcadDir, "C:\\Hosts\\CURRENT");
    }
    // The listed one loses "Language": nothing qualifies, the current product is still taken.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Autodesk\\AutoCAD\\R15.0\\LISTED", 0, KEY_ALL_ACCESS, &key), 0);
    ASSERT_EQ(RegDeleteValue(key, "Language"), 0);
    RegCloseKey(key);
    ScriptUi ui("");
    EXPECT_EQ(ChooseAcad(AcadVer), 0);
    EXPECT_EQ(AcadRegisterId, "CURRENT");
}

// Guards: three qualifying products are listed unsorted in enumeration order
// with their four columns and the first selected; Cancel answered No keeps the
// page and its selection; OK takes the selected entry; a confirmed Cancel is -35.
TEST_F(AcadSelectionTest, SelectionPageListsEveryQualifyingProduct)
{
    AddHost("C-LAST", "AutoCAD 2002", "Deutsch");
    AddHost("A-FIRST", "Mechanical", "English", false, "R15.0", std::nullopt);
    AddHost("B-MIDDLE", "AutoCAD 2000", "English", true);
    {
        ScriptUi ui("dialog 164 select 1014 #1\n"
                    "dialog 164 click CANCEL\n"
                    "box \"wirklich abbrechen\" caption \"Installations-Abbruch\" NO\n"
                    "dialog 164 click OK\n");
        EXPECT_EQ(ChooseAcad(AcadVer), 0);
        EXPECT_EQ(AcadRegisterId, "B-MIDDLE");
        EXPECT_EQ(AcadRegPath, "HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\B-MIDDLE");
        EXPECT_EQ(AcadDir, "C:\\Hosts\\B-MIDDLE");
        const std::string all = ui.All();
        EXPECT_NE(all.find("control 164:1014 LISTBOX enabled visible sel=0 items=[\"Mechanical\\tical\\tEnglish\\tC:"
                           "\\\\Hosts\\\\A-FIRST\",\"AutoCAD 2000\\t15.0\\tEnglish\\tC:\\\\Hosts\\\\B-MIDDLE\","
                           "\"AutoCAD 2002\\t15.0\\tDeutsch\\tC:\\\\Hosts\\\\C-LAST\"]"),
                  std::string::npos)
            << all;
        EXPECT_NE(all.find("box owner=164 flags=0x24 caption=\"Installations-Abbruch\""), std::string::npos) << all;
    }
    {
        ScriptUi ui("dialog 164 click OK\n");
        EXPECT_EQ(ChooseAcad(AcadVer), 0);
        EXPECT_EQ(AcadRegisterId, "A-FIRST");
    }
    ScriptUi ui("dialog 164 escape\nbox \"wirklich abbrechen\" YES\n");
    AcadRegisterId = "kept";
    EXPECT_EQ(ChooseAcad(AcadVer), -35);
    EXPECT_EQ(AcadRegisterId, "kept");
}

// Guards: a missing, empty or unreadable "Acad.ver" and a first line beyond
// 254 characters end with the installation error box and nothing chosen; a
// release without products is message 24 with that release.
TEST_F(AcadSelectionTest, FailuresShowTheirMessages)
{
    AddHost("ACAD-1", "AutoCAD 2000", "English", true);
    const std::string longRelease(255, 'R');
    for (const std::string& content : {std::string(), longRelease + "\n", longRelease}) {
        SCOPED_TRACE(content.size());
        machine.WriteHostFile("Acad.ver", content);
        ScriptUi ui("box \"Fehler in der Installationsdatei\" caption \"Fehler\" OK\n");
        EXPECT_EQ(ChooseAcad(AcadVer), -1);
        EXPECT_EQ(AcadRegPath, "stale");
    }
    {
        ScriptUi ui("box \"Fehler in der Installationsdatei\" OK\n");
        EXPECT_EQ(ChooseAcad("C:\\Missing.ver"), -1);
    }
    // 254 characters fit: the release is read whole and then not found.
    const std::string release(254, 'R');
    machine.WriteHostFile("Acad.ver", release + "\n");
    ScriptUi ui("box \"AutoCAD " + release + " nicht gefunden\" OK\n");
    EXPECT_EQ(ChooseAcad(AcadVer), -1);
    EXPECT_EQ(AcadRelease, release.c_str());
}

}  // namespace
