// Finish and rollback: EndUninstallScript keeps the script, or runs the workspace's uninstaller on it with "/f".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/win/Crt.h"
#include "src/ErrorState.h"
#include "src/Workspace.h"
#include "src/uninstall/Rollback.h"
#include "src/uninstall/UninstallScript.h"
#include "src/wizard/InstallContext.h"
#include "tests/archive/ArchiveBytes.h"
#include "tests/uninstall/UninstallFixture.h"

namespace {

// A workspace and a destination, both with blanks in their paths (they are passed unquoted),
// and an uninstall script opened from a workspace "Uninstal.txt".
class RollbackTest : public vel::test::UninstallFixture {
protected:
    void SetUp() override
    {
        machine.MakeDir("Temp dir/TAVO_1");
        machine.MakeDir("Program Files/Demo Mod");
        WorkDir = "C:\\Temp dir\\TAVO_1";
        DestDir = "C:\\Program Files\\Demo Mod";
        ModuleName = "Demo Mod";
        ModuleVersion = "1 0 3 Win32 R15.0";
        ModuleRegPath = vel::test::ModuleKey;
        ModuleSharedRegPath = vel::test::ModuleSharedKey;
        machine.WriteHostFile("Temp dir/TAVO_1/Uninstal.txt", "data\\demo.uns\n; removal of the demo module\n");
    }
    void TearDown() override
    {
        EndUninstallScript(0);
        WorkDir = "";
        DestDir = "";
        UninstallScriptPath = "";
    }

    // The uninstaller as an extraction leaves it: a copy without its execute bit.
    void PutUninstallerIntoWorkspace()
    {
        const std::string target = machine.Host("Temp dir/TAVO_1/uninstall.exe");
        std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/veluninstall", target);
        chmod(target.c_str(), 0644);
    }
};

// Guards the failure path of an installation: everything recorded up to the failure is removed
// by the workspace's uninstaller, which gets both unquoted paths with blanks, and the script and
// the directories made for it go too.
TEST_F(RollbackTest, RollbackRunsTheWorkspaceUninstallerOnTheScript)
{
    PutUninstallerIntoWorkspace();
    ASSERT_EQ(OpenUninstallScript(WorkspaceFilePath("Uninstal.txt")), 0);
    machine.MakeDir("Program Files/Demo Mod/bin");
    machine.WriteHostFile("Program Files/Demo Mod/bin/demo.dll", "dll");
    // Recorded before it is written, as the setup does: the note says it was not there.
    LogRegValue(vel::test::ModuleKey, "version", 0);
    SetString("Software\\Velmorix\\R15.0\\ACAD-1\\Modules\\DemoMod", "version", "1 0 3 Win32 R15.0");
    LogDirectory("C:\\Program Files\\Demo Mod\\bin");
    LogInstalledFile("C:\\Program Files\\Demo Mod\\bin\\demo.dll", 2);
    LogRegKey(vel::test::ModuleKey);
    ASSERT_TRUE(machine.HostExists("Program Files/Demo Mod/data/demo.uns"));

    EXPECT_EQ(EndUninstallScript(1), 0);
    EXPECT_EQ(UninstallScriptFile, nullptr);
    // Emptied, with the script's directory, which the script recorded; the destination itself
    // was there before and stays.
    EXPECT_FALSE(machine.HostExists("Program Files/Demo Mod/data"));
    EXPECT_FALSE(machine.HostExists("Program Files/Demo Mod/bin"));
    EXPECT_TRUE(machine.HostExists("Program Files/Demo Mod"));
    EXPECT_FALSE(KeyExists("Software\\Velmorix\\R15.0\\ACAD-1\\Modules\\DemoMod"));
    EXPECT_TRUE(KeyExists("Software\\Velmorix\\R15.0\\ACAD-1\\Modules"));
    // The records writers write nothing once the script is closed.
    EXPECT_EQ(LogDirectory("C:\\x"), -1);
}

TEST_F(RollbackTest, FinishKeepsTheScriptAndAMissingUninstallerRemovesNothing)
{
    ASSERT_EQ(OpenUninstallScript(WorkspaceFilePath("Uninstal.txt")), 0);
    machine.WriteHostFile("Program Files/Demo Mod/a.txt", "a");
    LogInstalledFile("C:\\Program Files\\Demo Mod\\a.txt", 0);
    EXPECT_EQ(EndUninstallScript(0), 0);
    const std::string script = machine.ReadHostFile("Program Files/Demo Mod/data/demo.uns");
    const std::string end = ";\r\n\r\n6 0@C:\\Program Files\\Demo Mod\\data\r\n0 0@C:\\Program Files\\Demo Mod\\a.txt";
    ASSERT_GT(script.size(), end.size());
    EXPECT_EQ(script.substr(script.size() - end.size()), end);

    // No "uninstall.exe" in the workspace: the rollback starts nothing and still returns 0.
    EXPECT_EQ(EndUninstallScript(1), 0);
    EXPECT_TRUE(machine.HostExists("Program Files/Demo Mod/a.txt"));
}

// Guards the extraction that makes a rollback possible at all: the member lands in the
// workspace; for a package without it the failure stays recorded for the error box.
TEST_F(RollbackTest, ExtractUninstallerPutsTheMemberIntoTheWorkspace)
{
    const std::string package = archive_test::PackageBytes(
        {{"uninstall.exe", archive_test::Compress("\x7f" "ELF program bytes")}, {"lng.dat", archive_test::Compress("x")}});
    machine.WriteHostFile("pkg.exe", package);
    ASSERT_EQ(LoadArchiveIndex("C:\\pkg.exe", PackageArchive), 0);
    PackageFile = crt::fopen("C:\\pkg.exe", "rb");
    ASSERT_NE(PackageFile, nullptr);
    EXPECT_EQ(ExtractUninstaller(), 0);
    EXPECT_EQ(machine.ReadHostFile("Temp dir/TAVO_1/uninstall.exe"), "\x7f" "ELF program bytes");
    crt::fclose(PackageFile);
    PackageFile = nullptr;
    FreeArchiveIndex(PackageArchive);

    const std::string without = archive_test::PackageBytes({{"lng.dat", archive_test::Compress("x")}});
    machine.WriteHostFile("pkg2.exe", without);
    ASSERT_EQ(LoadArchiveIndex("C:\\pkg2.exe", PackageArchive), 0);
    PackageFile = crt::fopen("C:\\pkg2.exe", "rb");
    ClearError();
    EXPECT_EQ(ExtractUninstaller(), -1);
    EXPECT_NE(ClearError(), 0);
    crt::fclose(PackageFile);
    PackageFile = nullptr;
    FreeArchiveIndex(PackageArchive);
}

}  // namespace
