// Tests of the application object and the start-up step, run in this process through the scripted backend.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ShellFixture.h"
#include "platform/afx/AfxResource.h"
#include "platform/win/Crt.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "res/SetupResources.h"
#include "src/ErrorState.h"
#include "src/InstallApp.h"
#include "src/InstallDlg.h"
#include "src/Workspace.h"
#include "src/registry/RegLastError.h"
#include "src/wizard/InstallContext.h"
#include "tests/afx/ScriptUi.h"

// The one application object of this test program.
CInstallApp theApp;

namespace {

using vel::test::BuildPackage;
using vel::test::TempMachine;

// "lng.dat" of one empty line is refused by the driver without a message, so a run ends right after start-up.
const std::map<std::string, std::string> kNoBanner = {{"Copy.scr", "; nothing\n"}, {"lng.dat", "\n"}};

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize()));
        machine.MakeDir("Temp");
        setenv("TEMP", "C:\\Temp", 1);
        WorkDir.Empty();
        TargetAcadId = "stale";
        RegLastError = 0;
        SetLastError(0);
    }
    void TearDown() override
    {
        crt::SetOpenFaultHook(nullptr);
        theApp.m_pMainWnd = nullptr;
    }

    // Writes a package to host path `relative` below C:\ (stub bytes, then the archive).
    void MakePackage(const std::string& relative, const std::map<std::string, std::string>& members)
    {
        const std::string stub = machine.Root() + "/stub.bin";
        std::ofstream(stub, std::ios::binary) << "MZ stub of the setup program";
        std::filesystem::create_directories(std::filesystem::path(machine.Host(relative)).parent_path());
        BuildPackage(stub, machine.Host(relative), members);
    }

    // Runs the application object as the program's entry does, with `commandLine` as the process's.
    void RunApp(const std::string& commandLine)
    {
        win::SetCommandLine(commandLine);
        theApp.SetCommandLineText(GetCommandLine());
        EXPECT_FALSE(theApp.InitInstance());
    }

    TempMachine machine;
};

// Guards the "/t=" switch: found anywhere, case-sensitive, everything behind it kept
// (blanks and further switches), empty at the very end; the package still starts.
TEST_F(StartUpTest, TargetAcadIdFromCommandLine)
{
    MakePackage("setup.exe", kNoBanner);
    struct Case {
        const char* arguments;
        const char* target;
    } cases[] = {
        {"/t=ACAD-1 /x", "ACAD-1 /x"},
        {"/T=ACAD-1", ""},
        {"/x /t=ACAD-2", "ACAD-2"},
        {"/t=", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScriptUi ui("");
        RunApp(std::string("C:\\setup.exe ") + c.arguments);
        EXPECT_STREQ(TargetAcadId, c.target);
        EXPECT_TRUE(ui.Has("end 102 result=1")) << ui.All();
    }
}

// Guards finding the own file through a quoted program path with blanks: the
// quotes are removed and the package opens; the workspace is gone afterwards.
TEST_F(StartUpTest, QuotedProgramPathWithBlanks)
{
    MakePackage("Program Files/Demo Setup/setup.exe", kNoBanner);
    ScriptUi ui("");
    RunApp("\"C:\\Program Files\\Demo Setup\\setup.exe\" /t=R15");
    EXPECT_TRUE(ui.Lines("box ").empty()) << ui.All();
    EXPECT_TRUE(ui.Has("end 102 result=1")) << ui.All();
    EXPECT_STREQ(TargetAcadId, "R15");
    EXPECT_EQ(PackageFile, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(machine.Host("Temp")));
}

// Fails the second open of the package (the stream opened after the index).
DWORD FailSecondPackageOpen(const char* path, const char*)
{
    static int opens = 0;
    if (std::strstr(path, "setup.exe") && ++opens % 2 == 0)
        return ERROR_SHARING_VIOLATION;
    return 0;
}

// Guards the three start-up failures: each shows its own text from the program's
// string table with the error caption and icon, owned by the main window; the
// workspace is deleted, the index released and the main window ends with IDCANCEL.
TEST_F(StartUpTest, StartUpFailuresShowTheirMessage)
{
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"no workspace", "Temporell-Verzeichnis kann nicht erzeugt werden."},
        {"no archive", "Archivierte Dateien k\xC3\xB6nnen nicht gelesen werden."},
        {"package stream", "Installationsdatei kann nicht ge\xC3\xB6" "ffnet werden!"},
    };
    MakePackage("setup.exe", kNoBanner);
    std::ofstream(machine.Host("plain.exe"), std::ios::binary) << "MZ without an archive";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string program = "C:\\setup.exe";
        if (std::strcmp(c.what, "no workspace") == 0) {
            ASSERT_TRUE(SetFileAttributes("C:\\Temp", FILE_ATTRIBUTE_READONLY));
            ASSERT_TRUE(SetFileAttributes("C:\\", FILE_ATTRIBUTE_READONLY));
        } else if (std::strcmp(c.what, "no archive") == 0) {
            program = "C:\\plain.exe";
        } else {
            crt::SetOpenFaultHook(FailSecondPackageOpen);
        }
        ScriptUi ui("box caption \"Fehler\" OK\n");
        RunApp(program);
        SetFileAttributes("C:\\", FILE_ATTRIBUTE_NORMAL);
        SetFileAttributes("C:\\Temp", FILE_ATTRIBUTE_NORMAL);
        crt::SetOpenFaultHook(nullptr);

        EXPECT_TRUE(ui.Has(std::string("box owner=102 flags=0x10 caption=\"Fehler\" text=\"") + c.text + "\""))
            << ui.All();
        EXPECT_TRUE(ui.Has("end 102 result=2")) << ui.All();
        EXPECT_EQ(PackageArchive.FirstMemberOffset, 0u);
        EXPECT_EQ(PackageFile, nullptr);
        EXPECT_TRUE(std::filesystem::is_empty(machine.Host("Temp"))) << "workspace left behind";
    }
}

// A main window that erases its background once more before the run step, with
// the workspace copy of the banner deleted first, to see whether it is made again.
class TwiceErasedDlg : public CInstallDlg {
public:
    bool reextracted = false;

protected:
    void OnTimer(UINT_PTR id) override
    {
        if (id == kRunTimer && PackageArchive.FirstMemberOffset > 0 && PackageFile) {
            DeleteFile(WorkspaceFilePath("banner.dat"));
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            reextracted = GetFileAttributes(WorkspaceFilePath("banner.dat")) != INVALID_FILE_ATTRIBUTES;
        }
        CInstallDlg::OnTimer(id);
    }
};

// Guards a banner whose first line is empty: line 2 stands directly under the
// product name, and the member is extracted and read again at every erase.
TEST_F(StartUpTest, EmptyFirstBannerLineIsReadAgain)
{
    MakePackage("setup.exe", {{"banner.dat", "\r\nZweite Zeile\r\n"}, {"lng.dat", "\n"}});
    win::SetCommandLine("C:\\setup.exe");
    theApp.SetCommandLineText(GetCommandLine());
    ScriptUi ui("");
    TwiceErasedDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.reextracted);
    const auto lines = ui.Lines("draw 102 text \"Zweite Zeile\" at=51,78 ");
    EXPECT_EQ(lines.size(), 2u) << ui.All();
}

// Guards the installation error box: the fixed text alone without any error
// code, the reason line with the system's text (its line break kept), and the
// last registry failure preferred over the thread's last error, which is reset;
// but a registry failure older than the package tools' own failure (a value that
// was not there, before a damaged member) is not the reason of that failure.
TEST_F(StartUpTest, InstallErrorBoxReason)
{
    struct Case {
        int32_t registryError;
        DWORD lastError;
        bool packageFailureAfterwards;
        const char* text;
    } cases[] = {
        {0, 0, false, "Fehler in der Installationsdatei"},
        {0, ERROR_FILE_NOT_FOUND, false,
         "Fehler in der Installationsdatei\\nReason: The system cannot find the file specified.\\r\\n"},
        {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, false,
         "Fehler in der Installationsdatei\\nReason: Access is denied.\\r\\n"},
        {ERROR_FILE_NOT_FOUND, ERROR_FILE_CORRUPT, true,
         "Fehler in der Installationsdatei\\nReason: The file or directory is corrupted and unreadable.\\r\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.registryError != 0)
            NoteRegistryFailure(c.registryError);
        else
            RegLastError = 0;
        if (c.packageFailureAfterwards)
            SetError(1, "LZHUF", 694);
        SetLastError(c.lastError);
        ScriptUi ui("box caption \"Fehler\" OK\n");
        ShowInstallError();
        EXPECT_TRUE(ui.Has(std::string("box owner=none flags=0x10 caption=\"Fehler\" text=\"") + c.text + "\""))
            << ui.All();
        EXPECT_EQ(GetLastError(), 0u);
        EXPECT_EQ(RegLastError, c.registryError);
    }
}

}  // namespace
