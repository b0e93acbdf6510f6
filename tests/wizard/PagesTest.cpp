// Tests of the wizard pages (language, text, destination, user information), run in this process through the scripted backend.
#include <gtest/gtest.h>

#include <string>

#include "platform/afx/AfxResource.h"
#include "platform/win/WinFile.h"
#include "res/SetupResources.h"
#include "src/install/CDestinationDlg.h"
#include "src/registry/RegistryFunctions.h"
#include "src/wizard/CLanguageDlg.h"
#include "src/wizard/CResourceLibrary.h"
#include "src/wizard/CTextPageDlg.h"
#include "src/wizard/CUserInfoDlg.h"
#include "src/wizard/InstallContext.h"
#include "tests/afx/ScriptUi.h"
#include "tests/support/TempMachine.h"

namespace {

using vel::test::TempMachine;

constexpr const char* kCurrentVersion = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kCoreKey = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1";

// A text as the transcript quotes it (backslashes and quotation marks escaped).
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += (c == '\\' || c == '"') ? std::string("\\") + c : std::string(1, c);
    return out;
}

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
        machine.MakeDir("Temp/TAVO_0");
        WorkDir = "C:\\Temp\\TAVO_0";
        DestDir.Empty();
        DestRegPath.Empty();
        AcadRelease = "R15.0";
    }

    // Runs ChooseLanguage on a "lng.dat" of `content` with the answers `answers`.
    int Choose(const std::string& content, const std::string& answers, CString& library, CString& code,
               std::string* transcript = nullptr)
    {
        machine.WriteHostFile("Temp/TAVO_0/lng.dat", content);
        ScriptUi ui(answers);
        const int result = ChooseLanguage("C:\\Temp\\TAVO_0\\lng.dat", library, code);
        if (transcript)
            *transcript = ui.All();
        return result;
    }

    TempMachine machine;
};

// Guards the reading of "lng.dat": one line is taken without a page, its three fields split at the
// first "=" and the last ";" with nothing trimmed; CR LF and LF line ends both.
TEST_F(PagesTest, OneLanguageIsTakenWithoutAPage)
{
    struct Case {
        const char* content;
        const char* library;
        const char* code;
    } cases[] = {
        {"Deutsch=ger.lng;ger\n", "ger.lng", "ger"},
        {"A=b;c;d", "b;c", "d"},
        {"A=b=c;d\r\n", "b=c", "d"},
        {" Deutsch = ger.lng ; ger \n", " ger.lng ", " ger "},
    };
    for (const Case& c : cases) {
        CString library, code;
        std::string transcript;
        EXPECT_EQ(Choose(c.content, "", library, code, &transcript), 0) << c.content;
        EXPECT_EQ(library, c.library) << c.content;
        EXPECT_EQ(code, c.code) << c.content;
        EXPECT_EQ(transcript.find("open 163"), std::string::npos) << transcript;
    }
}

// Guards the failures of "lng.dat": a missing file, a line without ";" or "=", an empty line
// (also a trailing one) end with -1, nothing shown and the outputs unchanged.
TEST_F(PagesTest, MalformedLanguageListFails)
{
    const char* contents[] = {
        "Deutsch=ger.lng;ger\n\n",
        "Deutsch=ger.lng;ger\nEnglish=eng.lng\n",
        "Deutsch ger.lng;ger\n",
        "\n",
    };
    for (const char* content : contents) {
        CString library = "old", code = "old";
        std::string transcript;
        EXPECT_EQ(Choose(content, "", library, code, &transcript), -1) << content;
        EXPECT_EQ(library, "old");
        EXPECT_EQ(code, "old");
        EXPECT_EQ(transcript.find("open"), std::string::npos) << transcript;
    }
    ScriptUi ui("");
    CString library, code;
    EXPECT_EQ(ChooseLanguage("C:\\Temp\\TAVO_0\\missing.dat", library, code), -1);
}

// Guards the language page: the names sorted whatever the file's order, the first selected; the
// chosen entry yields its own line's library and code; Cancel asks and No keeps the page.
TEST_F(PagesTest, TwoLanguagesSortedByName)
{
    const std::string list = "Slovensky=svk.lng;svk\nDeutsch=ger.lng;ger\n";
    {
        CString library, code;
        std::string transcript;
        EXPECT_EQ(Choose(list,
                         "dialog 163 select 1014 \"Slovensky\"\n"
                         "dialog 163 click CANCEL\n"
                         "box \"wirklich abbrechen\" caption \"Installations-Abbruch\" NO\n"
                         "dialog 163 click OK\n",
                         library, code, &transcript),
                  0);
        EXPECT_EQ(library, "svk.lng");
        EXPECT_EQ(code, "svk");
        EXPECT_NE(transcript.find("control 163:1014 LISTBOX enabled visible sel=0 items=[\"Deutsch\",\"Slovensky\"]"),
                  std::string::npos)
            << transcript;
        EXPECT_NE(transcript.find("box owner=163 flags=0x24"), std::string::npos) << transcript;
    }
    {
        CString library, code;
        EXPECT_EQ(Choose(list, "dialog 163 enter\n", library, code), 0);
        EXPECT_EQ(library, "ger.lng");
        EXPECT_EQ(code, "ger");
    }
    {
        CString library = "old", code;
        EXPECT_EQ(Choose(list, "dialog 163 escape\nbox \"wirklich abbrechen\" YES\n", library, code), -35);
        EXPECT_EQ(library, "old");
    }
}

// Guards an empty list: nothing to choose, so OK shows the installation error box and the page
// ends as cancelled.
TEST_F(PagesTest, EmptyLanguageListOnOkIsAnError)
{
    CString library, code;
    std::string transcript;
    EXPECT_EQ(Choose("", "dialog 163 click OK\nbox \"Fehler in der Installationsdatei\" OK\n", library, code,
                     &transcript),
              -35)
        << transcript;
}

// Guards the resource scope: while it lives the library's strings are in force; afterwards, and
// for a library that does not load, the program's own.
TEST_F(PagesTest, ResourceLibraryScope)
{
    std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/english.lng", machine.Host("Temp/TAVO_0/english.lng"));
    CString text;
    {
        CResourceLibrary library("C:\\Temp\\TAVO_0\\english.lng");
        EXPECT_TRUE(library.IsLoaded());
        AfxLoadString(16, text);
        EXPECT_EQ(text, "Welcome");
    }
    AfxLoadString(16, text);
    EXPECT_EQ(text, "Willkommen");
    {
        CResourceLibrary missing("C:\\Temp\\TAVO_0\\missing.lng");
        EXPECT_FALSE(missing.IsLoaded());
        AfxLoadString(16, text);
        EXPECT_EQ(text, "Willkommen");
    }
}

// Guards the text file reading: zero bytes and a missing file are -3; the bytes are kept as they
// are (CR LF, Windows-1252) up to a zero byte.
TEST_F(PagesTest, ReadTextFile)
{
    CString text;
    machine.WriteHostFile("Temp/TAVO_0/empty.txt", "");
    EXPECT_EQ(ReadTextFile(text, "C:\\Temp\\TAVO_0\\empty.txt"), -3);
    EXPECT_EQ(ReadTextFile(text, "C:\\Temp\\TAVO_0\\missing.txt"), -3);
    machine.WriteHostFile("Temp/TAVO_0/text.txt", std::string("Gr\xfc\xdf" "e\r\nZeile 2\n\0rest", 19));
    EXPECT_EQ(ReadTextFile(text, "C:\\Temp\\TAVO_0\\text.txt"), 0);
    EXPECT_EQ(text, "Gr\xfc\xdf" "e\r\nZeile 2\n");
}

// Guards the results of a text page: Continue 0, Back 1, Cancel asked (No keeps the page) then -35;
// an empty text file shows the error box and no page (-3). The page shows its caption, text and
// picture with nothing selected; the finish variant has Back and Cancel disabled.
TEST_F(PagesTest, TextPageResults)
{
    machine.WriteHostFile("Temp/TAVO_0/Welcome.txt", "Willkommen bei der Installation.\r\n");
    {
        ScriptUi ui("dialog 129 click OK\n");
        EXPECT_EQ(ShowTextPage("Welcome.txt", "Willkommen", 1, 1, 0), 0);
        EXPECT_TRUE(ui.Lines("show 129 \"Willkommen\"").size() == 1) << ui.All();
        EXPECT_TRUE(ui.Has("control 129:1001 EDIT enabled visible readonly text=\"Willkommen bei der Installation.\\r\\n\""))
            << ui.All();
        EXPECT_TRUE(ui.Has("control 129:1000 STATIC enabled visible image=132")) << ui.All();
        EXPECT_EQ(ui.Lines("show 129 \"Willkommen\" rect=")[0].find("focus=129:1001") != std::string::npos, true)
            << ui.All();
    }
    {
        ScriptUi ui("dialog 129 click 1046\n");
        EXPECT_EQ(ShowTextPage("Welcome.txt", "Willkommen", 1, 1, 0), 1);
    }
    {
        ScriptUi ui("dialog 129 click CANCEL\nbox \"wirklich abbrechen\" NO\n"
                    "dialog 129 escape\nbox \"wirklich abbrechen\" YES\n");
        EXPECT_EQ(ShowTextPage("Welcome.txt", "Willkommen", 1, 1, 0), -35) << ui.All();
    }
    {
        ScriptUi ui("dialog 129 click OK\n");
        EXPECT_EQ(ShowTextPage("Welcome.txt", "Installation ist fertig.", 0, 0, 0), 0);
        EXPECT_TRUE(ui.Has("control 129:1046 BUTTON disabled visible text=\"&Zur\xc3\xbc" "ck\"")) << ui.All();
        EXPECT_EQ(ui.Lines("control 129:2 BUTTON disabled").size(), 1u) << ui.All();
    }
    machine.WriteHostFile("Temp/TAVO_0/Copyright.txt", "");
    {
        ScriptUi ui("box \"Fehler in der Installationsdatei\" caption \"Fehler\" OK\n");
        EXPECT_EQ(ShowTextPage("Copyright.txt", "Copyright", 1, 1, 0), -3);
        EXPECT_TRUE(ui.Lines("open 129").empty()) << ui.All();
    }
}

// Guards the default destination: "ProgramFilesDir" present (with or without a trailing
// separator), missing, or naming no directory.
TEST_F(PagesTest, DestinationDefault)
{
    machine.MakeDir("Programme");
    machine.WriteHostFile("NotADir", "x");
    struct Case {
        const char* programFiles;  // null: the value is missing
        const char* field;
    } cases[] = {
        {nullptr, "C:\\Program Files\\Velmorix R15.0"},
        {"C:\\Programme", "C:\\Programme\\Velmorix R15.0"},
        {"C:\\Programme\\", "C:\\Programme\\Velmorix R15.0"},
        {"C:\\Nowhere", "C:\\Program Files\\Velmorix R15.0"},
        {"C:\\NotADir", "C:\\Program Files\\Velmorix R15.0"},
    };
    for (const Case& c : cases) {
        if (c.programFiles) {
            ASSERT_EQ(WriteRegValue(kCurrentVersion, "ProgramFilesDir", c.programFiles, "STR"), 0);
        }
        ScriptUi ui("dialog 136 click 1046\n");
        EXPECT_EQ(RunDestinationPage(), 1);
        EXPECT_TRUE(ui.Has("control 136:1008 EDIT enabled visible limit=255 text=\"" + Escaped(c.field) + "\""))
            << ui.All();
        EXPECT_TRUE(DestDir.IsEmpty());
        EXPECT_FALSE(machine.HostExists("Program Files"));
    }
}

// Guards Continue: a trailing backslash is dropped and the directory created with its parents;
// a directory that cannot be created shows message 28 and the page stays; Cancel asks.
TEST_F(PagesTest, DestinationContinue)
{
    {
        ScriptUi ui("dialog 136 set 1008 \"C:\\\\Apps\\\\Mod\\\\\"\ndialog 136 click OK\n");
        EXPECT_EQ(RunDestinationPage(), 0) << ui.All();
        EXPECT_EQ(DestDir, "C:\\Apps\\Mod");
        EXPECT_TRUE(std::filesystem::is_directory(machine.Host("Apps/Mod")));
    }
    machine.WriteHostFile("blocker", "x");
    DestDir.Empty();
    {
        ScriptUi ui("dialog 136 set 1008 \"C:\\\\blocker\\\\sub\"\ndialog 136 click OK\n"
                    "box OK\n"
                    "dialog 136 set 1008 \"\"\ndialog 136 click OK\nbox OK\n"
                    "dialog 136 click CANCEL\nbox \"wirklich abbrechen\" NO\n"
                    "dialog 136 click CANCEL\nbox \"wirklich abbrechen\" YES\n");
        EXPECT_EQ(RunDestinationPage(), -35) << ui.All();
        EXPECT_TRUE(ui.Has("box owner=136 flags=0x0 caption=\"Fehler\" text=\"Verzeichnis \\\\\\\"C:\\\\blocker\\\\sub\\\\\\\" "
                           "kann nicht erzeugt werden.\""))
            << ui.All();
        EXPECT_TRUE(ui.Has("box owner=136 flags=0x0 caption=\"Fehler\" text=\"Verzeichnis \\\\\\\"\\\\\\\" kann nicht "
                           "erzeugt werden.\""))
            << ui.All();
        EXPECT_TRUE(DestDir.IsEmpty());
    }
}

// Guards Browse: the picker opens on the field's directory with the name hidden as "Junk"; the
// chosen directory (the root as "C:") comes back into the field; Cancel in the picker changes nothing.
TEST_F(PagesTest, DestinationBrowse)
{
    machine.MakeDir("Programme/Andere");
    ASSERT_EQ(WriteRegValue(kCurrentVersion, "ProgramFilesDir", "C:\\Programme", "STR"), 0);
    {
        ScriptUi ui("dialog 136 click 1009\n"
                    "dialog 1536 dblclick 1121 \"Andere\"\n"
                    "dialog 1536 click OK\n"
                    "dialog 136 click OK\n");
        EXPECT_EQ(RunDestinationPage(), 0) << ui.All();
        EXPECT_EQ(DestDir, "C:\\Programme\\Andere");
        EXPECT_TRUE(ui.Has("control 1536:1152 EDIT enabled hidden text=\"Junk\"")) << ui.All();
        EXPECT_EQ(ui.Lines("open 1536 \"Zielverzeichnis\" owner=136").size(), 1u) << ui.All();
    }
    DestDir.Empty();
    {
        ScriptUi ui("dialog 136 click 1009\n"
                    "dialog 1536 dblclick 1121 #0\n"
                    "dialog 1536 click OK\n"
                    "dialog 136 click 1009\n"
                    "dialog 1536 click CANCEL\n"
                    "dialog 136 click 1046\n");
        EXPECT_EQ(RunDestinationPage(), 1) << ui.All();
        EXPECT_TRUE(ui.Has("text 136:1008 \"C:\"")) << ui.All();
    }
}

// Guards the user page: both stored names end it unseen with IDOK; one stored name is shown with
// Continue disabled and hint 35 until both fields hold a character (blanks count); Back gives
// PageResult 2 without a question; Cancel asks.
TEST_F(PagesTest, UserInfoPage)
{
    DestRegPath = kCoreKey;
    const std::string main = std::string(kCoreKey) + "\\DEFAULT_SET\\MAIN";
    ASSERT_EQ(WriteRegValue(main.c_str(), "Owner_Name", "Benutzer", "STR"), 0);
    {
        ScriptUi ui("dialog 159 set 1010 \"F\"\n"
                    "dialog 159 set 1010 \"\"\n"
                    "dialog 159 set 1010 \" \"\n"
                    "dialog 159 click 1046\n");
        CUserInfoDlg page;
        EXPECT_EQ(page.DoModal(), IDCANCEL) << ui.All();
        EXPECT_EQ(page.PageResult, 2);
        EXPECT_TRUE(ui.Has("control 159:1011 EDIT enabled visible text=\"Benutzer\"")) << ui.All();
        EXPECT_TRUE(ui.Has("control 159:1 BUTTON disabled visible default text=\"&Fortsetzen >\"")) << ui.All();
        EXPECT_TRUE(ui.Has("control 159:1012 STATIC enabled visible text=\"Firma und Benutzer m\xc3\xbcssen ausgef\xc3\xbcllt werden.\""))
            << ui.All();
        const std::vector<std::string> enables = ui.Lines("enable 159:1 ");
        ASSERT_EQ(enables.size(), 3u) << ui.All();
        EXPECT_EQ(enables[0], "enable 159:1 on");
        EXPECT_EQ(enables[1], "enable 159:1 off");
        EXPECT_EQ(enables[2], "enable 159:1 on");
        EXPECT_TRUE(ui.Has("text 159:1012 \"Jetzt k\xc3\xb6nnen Sie fortsetzen...\"")) << ui.All();
    }
    {
        ScriptUi ui("dialog 159 set 1010 \"Firma\"\n"
                    "dialog 159 click CANCEL\nbox \"wirklich abbrechen\" NO\n"
                    "dialog 159 click OK\n");
        CUserInfoDlg page;
        EXPECT_EQ(page.DoModal(), IDOK) << ui.All();
        EXPECT_EQ(page.PageResult, 3);
        EXPECT_EQ(page.Company, "Firma");
        EXPECT_EQ(page.UserName, "Benutzer");
    }
    {
        ScriptUi ui("dialog 159 escape\nbox \"wirklich abbrechen\" YES\n");
        CUserInfoDlg page;
        EXPECT_EQ(page.DoModal(), IDCANCEL);
        EXPECT_EQ(page.PageResult, 1);
    }
    ASSERT_EQ(WriteRegValue(main.c_str(), "Owner_Company", "Firma", "STR"), 0);
    {
        ScriptUi ui("");
        CUserInfoDlg page;
        EXPECT_EQ(page.DoModal(), IDOK);
        EXPECT_EQ(page.PageResult, 0);
        EXPECT_EQ(page.Company, "Firma");
        EXPECT_EQ(page.UserName, "Benutzer");
        EXPECT_TRUE(ui.Lines("show 159").empty()) << ui.All();
    }
}

}  // namespace
