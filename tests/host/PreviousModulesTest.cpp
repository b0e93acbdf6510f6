// Earlier installations: which registry paths are looked at, what the user is asked, and how the old uninstaller's end is judged.
#include "src/host/PreviousModules.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win/Crt.h"
#include "platform/win/WinReg.h"
#include "src/registry/RegistryFunctions.h"
#include "src/wizard/InstallContext.h"
#include "tests/afx/ScriptUi.h"
#include "tests/host/HostFixture.h"

namespace {

using vel::test::HostTest;

constexpr const char* Core = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1";

class PreviousModulesTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        DestRegPath = Core;
        ModuleName = "Neues Modul";
        ModuleVersion = "2 0 0 Win32 R15.0";
        ModuleRegPath = CString(Core) + "\\DEFAULT_SET\\NEWMOD";
        ReplacedModuleRegPaths.RemoveAll();
        // The stand-in uninstaller records its command line and ends with the code its "exit=N" asks for.
        machine.MakeDir("Velmorix/old");
        std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/vel_testchild", machine.Host("Velmorix/old/uninstall.exe"));
        log = machine.Root() + "/uninstallers.log";
        setenv("VEL_CHILD_LOG", log.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VEL_CHILD_LOG");
        ReplacedModuleRegPaths.RemoveAll();
    }
    // An installed module at `path`: its version and, when given, its uninstall command.
    void Installed(const CString& path, const char* version, const char* uninstall = nullptr)
    {
        ASSERT_EQ(WriteRegValue(path, "version", version, "STR"), 0);
        if (uninstall) {
            ASSERT_EQ(WriteRegValue(path, "Uninstall", uninstall, "STR"), 0);
        }
    }
    std::vector<std::string> CommandLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("cmdline:", 0) == 0)
                lines.push_back(line.substr(8));
        return lines;
    }

    std::string log;
};

// Guards: a first installation asks nothing; an installed module without
// "uninstall" is asked about with both versions and Yes runs nothing; No
// stops with message 6 under the question caption.
TEST_F(PreviousModulesTest, AskedOnlyWhereAVersionIsFound)
{
    {
        ScriptUi ui("");
        EXPECT_EQ(RemovePreviousModules(), 0);
    }
    Installed(ModuleRegPath, "1 0 3 Win32 R15.0");
    {
        ScriptUi ui("box \"Modul Neues Modul ver. 1 0 3 Win32 R15.0 ist auf Ihrem Computer schon installiert.\\n"
                    "Möchten Sie dieses Modul erneut Installieren - durch das Moduls ver. 2 0 0 Win32 R15.0 "
                    "ersetzen?\" caption \"Anfrage\" YES\n");
        EXPECT_EQ(RemovePreviousModules(), 0);
        EXPECT_TRUE(ui.Lines("box owner=none flags=0x24 ").size() == 1) << ui.All();
    }
    ScriptUi ui("box \"ist auf Ihrem Computer\" NO\nbox \"Benutzer-Abbruch.\" caption \"Anfrage\" OK\n");
    EXPECT_EQ(RemovePreviousModules(), -35);
    EXPECT_TRUE(ui.Has("box owner=none flags=0x10 caption=\"Anfrage\" text=\"Benutzer-Abbruch.\"")) << ui.All();
    EXPECT_TRUE(CommandLines().empty());
}

// Guards: the registered command gets " /a" after its own arguments; exit
// code 2 counts as success, 1 and a command that cannot start ask message 11,
// where Yes goes on and No stops with message 6 under the caption "Nachricht".
TEST_F(PreviousModulesTest, UninstallerExitCodes)
{
    const char* uninstaller = "C:\\Velmorix\\old\\uninstall.exe C:\\Velmorix\\old\\old.uns";
    Installed(ModuleRegPath, "1 0 3", (std::string(uninstaller) + " exit=2").c_str());
    {
        ScriptUi ui("box \"schon installiert\" YES\n");
        EXPECT_EQ(RemovePreviousModules(), 0);
    }
    ASSERT_EQ(CommandLines().size(), 1u);
    EXPECT_EQ(CommandLines()[0], std::string(uninstaller) + " exit=2 /a");

    Installed(ModuleRegPath, "1 0 3", (std::string(uninstaller) + " exit=1").c_str());
    {
        ScriptUi ui("box \"schon installiert\" YES\n"
                    "box \"Es ist nicht sicher, ob die Deinstallation des Moduls Neues Modul ver. 1 0 3 erfolgreich "
                    "war!\\nFortsetzen?\" caption \"Anfrage\" YES\n");
        EXPECT_EQ(RemovePreviousModules(), 0);
    }
    {
        ScriptUi ui("box \"schon installiert\" YES\nbox \"nicht sicher\" NO\n"
                    "box \"Benutzer-Abbruch.\" caption \"Nachricht\" OK\n");
        EXPECT_EQ(RemovePreviousModules(), -35);
    }
    Installed(ModuleRegPath, "1 0 3", "C:\\Velmorix\\old\\missing.exe /q");
    ScriptUi ui("box \"schon installiert\" YES\nbox \"nicht sicher\" YES\n");
    EXPECT_EQ(RemovePreviousModules(), 0);
    EXPECT_EQ(CommandLines().size(), 3u);
}

// Guards: with two replaced modules three paths are looked at, the module's
// own first; a replaced module is named by the core's list (value names
// without regard to case) and one the list lacks is asked about with an empty
// name and not uninstalled.
TEST_F(PreviousModulesTest, ReplacedModulesAreNamedByTheCoresList)
{
    const CString listed = CString(Core) + "\\DEFAULT_SET\\MYMOD";
    const CString unlisted = CString(Core) + "\\DEFAULT_SET\\GONE";
    ReplacedModuleRegPaths.Add(listed);
    ReplacedModuleRegPaths.Add(unlisted);
    ASSERT_EQ(WriteRegValue(CString(Core) + "\\DEFAULT_SET\\Applications", "mymod", "Mein Modul", "STR"), 0);
    Installed(ModuleRegPath, "1 0 0");
    Installed(listed, "0 9", "C:\\Velmorix\\old\\uninstall.exe mymod exit=0");
    Installed(unlisted, "0 1", "C:\\Velmorix\\old\\uninstall.exe gone exit=0");
    ScriptUi ui("box \"Modul Neues Modul ver. 1 0 0 ist\" YES\n"
                "box \"Modul Mein Modul ver. 0 9 ist\" YES\n"
                "box \"Modul  ver. 0 1 ist\" YES\n");
    EXPECT_EQ(RemovePreviousModules(), 0);
    ASSERT_EQ(CommandLines().size(), 1u);
    EXPECT_EQ(CommandLines()[0], "C:\\Velmorix\\old\\uninstall.exe mymod exit=0 /a");
}

// Guards: the version line is written unchanged and recorded for the
// uninstaller; a record without an uninstall script is the installation error
// box and -1; a value that cannot be written is the registry's box (string 26
// with the reason: not a fault of the installation file) and -1.
TEST_F(PreviousModulesTest, WriteModuleVersion)
{
    ModuleVersion = "1 0 3 Win32 R15.0";
    UninstallScriptFile = crt::fopen("C:\\module.uns", "w");
    ASSERT_NE(UninstallScriptFile, nullptr);
    {
        ScriptUi ui("");
        EXPECT_EQ(WriteModuleVersion(), 0);
    }
    crt::fclose(UninstallScriptFile);
    UninstallScriptFile = nullptr;
    EXPECT_EQ(machine.ReadHostFile("module.uns"),
              "\r\n;rollback value none\r\n1 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\NEWMOD=version");
    CString read;
    ASSERT_EQ(ReadRegValue(ModuleRegPath, "VERSION", read, "STR"), 0);
    EXPECT_EQ(read, "1 0 3 Win32 R15.0");
    {
        ScriptUi ui("box \"Fehler in der Installationsdatei\" OK\n");
        EXPECT_EQ(WriteModuleVersion(), -1);  // no uninstall script open
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Velmorix", 0, KEY_READ, &key), 0);
    ASSERT_EQ(RegSetKeyWritable(key, "", FALSE), 0);
    RegCloseKey(key);
    // The value is recorded before it is written: a write that fails leaves a record of a value
    // that is not there, which a rollback finds gone already.
    UninstallScriptFile = crt::fopen("C:\\module.uns", "w");
    ASSERT_NE(UninstallScriptFile, nullptr);
    ScriptUi ui("box \"Windows-Registry kann nicht aktualisiert werden!\\nReason: Access is denied.\" OK\n");
    EXPECT_EQ(WriteModuleVersion(), -1);
    crt::fclose(UninstallScriptFile);
    UninstallScriptFile = nullptr;
}

}  // namespace
