// Rollback of the directory, registry key and registry value phases through the uninstaller:
// what the three phases recorded is removed again, and the machine is as it was before them.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "RegistryPhaseFixture.h"
#include "src/install/CProgressDlg.h"
#include "src/install/DirectoryScript.h"
#include "src/registry/RegTreeScript.h"
#include "src/registry/RegistryWorker.h"
#include "src/uninstall/Rollback.h"
#include "tests/shell/ShellFixture.h"

namespace {

using vel::test::RegistryPhaseTest;
using vel::test::WithMainWindow;

class PhaseRollbackThreadedTest : public RegistryPhaseTest {
protected:
    void SetUp() override
    {
        RegistryPhaseTest::SetUp();
        // The module's own key and its shared twin, as Module.ver gives them; the uninstaller
        // finds the use counts of shared values through the pair.
        ModuleVersion = "1 0";
        ModuleRegPath = DestRegPath + "\\DEFAULT_SET\\mymod";
        ModuleSharedRegPath = SharedRegPath + "\\DEFAULT_SET\\mymod";
        // Another module's share of the state: a language value counted 4 times, a key and a
        // directory that the scripts also list, each with something of its own in it.
        SetValue("Software\\Velmorix\\R15.0\\DEFAULT_SET\\Languages", "ENG", REG_SZ, "English");
        DWORD four = 4;
        SetValue("Software\\Velmorix\\Shared\\R15.0\\DEFAULT_SET\\Languages", "ENG", REG_DWORD, &four);
        SetValue("Software\\Existing", "Other", REG_SZ, "theirs");
        machine.MakeDir("Dest/common");
        machine.WriteHostFile("Dest/common/theirs.txt", "theirs");
        // The script of SetUp is replaced by one in a directory of its own.
        crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
        std::filesystem::remove(machine.Host("Dest/mymod.uns"));
        machine.WriteHostFile("Work/Uninstal.txt", "mymod\\data\\mymod.uns\n");
        // The uninstaller as the extraction leaves it in the workspace.
        const std::string target = machine.Host("Work/uninstall.exe");
        std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/veluninstall", target);
        chmod(target.c_str(), 0644);
    }

    static void SetValue(const char* subkey, const char* name, DWORD type, const void* data)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, subkey, &key), 0);
        const DWORD size = type == REG_DWORD ? 4 : static_cast<DWORD>(std::strlen(static_cast<const char*>(data)) + 1);
        ASSERT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size), 0);
        RegCloseKey(key);
    }

    // The whole registry as text, and every file and directory below C:\ except the workspace.
    std::string Snapshot() const
    {
        const std::string exported = machine.Root() + "/export.txt";
        const std::string command = std::string(VEL_BIN_DIR) + "/velreg --machine " + vel::test::Quote(machine.Root()) +
                                    " export --text > " + vel::test::Quote(exported);
        EXPECT_EQ(vel::test::RunCommand(command), 0) << command;
        std::ostringstream out;
        out << std::ifstream(exported).rdbuf();
        std::filesystem::remove(exported);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(machine.DriveC())) {
            const std::string path = entry.path().string().substr(machine.DriveC().size());
            if (path.rfind("/Work", 0) == 0)
                continue;
            out << path << (entry.is_directory() ? "/" : " " + std::to_string(entry.file_size())) << "\n";
        }
        return out.str();
    }
};

// Guards the rollback of the three phases, completed and cancelled in the value phase: the
// directories, keys and values they made go, the other module's counted value is counted down
// to its old count and kept, a new shared value goes with its count, and the key and directory
// that hold the other module's things stay. Registry and file listing equal those before.
TEST_F(PhaseRollbackThreadedTest, RollbackRestoresTheMachine)
{
    const std::string dirs = Script("Dirs.scr", "0mymod\\bin\\lng\n0mymod\\bin\n0mymod\n0common\n");
    const std::string keys = Script("RegTree.scr",
                                    "0$(DEST_REG)\\DEFAULT_SET\\mymod\\Sub\n"
                                    "0$(DEST_REG)\\DEFAULT_SET\\mymod\n"
                                    "0HKEY_LOCAL_MACHINE\\Software\\Existing\n");
    std::string values = "1$(DEST_REG)\\DEFAULT_SET\\Languages=ENG;English;STR\n"
                         "1$(DEST_REG)\\DEFAULT_SET\\Languages=DEU;Deutsch;STR\n"
                         "0$(DEST_REG)\\DEFAULT_SET\\mymod=Path;$(DEST)\\mymod;STR\n"
                         "0HKEY_LOCAL_MACHINE\\Software\\Existing=Mine;1;INT\n";
    for (int i = 0; i < 50; ++i)
        values += "0$(DEST_REG)\\DEFAULT_SET\\mymod\\Sub=N" + std::to_string(i) + ";" + std::to_string(i) + ";INT\n";
    RegScriptPath = Script("Reg.scr", values).c_str();
    const std::string before = Snapshot();

    const struct {
        const char* answers;
        int outcome;
    } cases[] = {
        {"", 0},
        {"dialog 133 after 3 1004 click CANCEL\nbox caption \"Installations-Abbruch\" YES\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        ASSERT_EQ(OpenUninstallScript("C:\\Work\\Uninstal.txt"), 0);
        ScriptUi ui(c.answers);
        int outcome = -1;
        WithMainWindow([&] {
            ASSERT_EQ(RunDirectoryScript(dirs.c_str()), 0);
            ASSERT_EQ(RunRegTreeScript(keys.c_str()), 0);
            ScriptLineFlag.store(0);
            CProgressDlg dialog;
            dialog.SetWorker(RegistryWorker, &WorkerStop);
            dialog.DoModal();
            outcome = dialog.Outcome.load();
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_TRUE(machine.HostExists("Dest/mymod/bin/lng"));
        EXPECT_NE(Snapshot(), before);

        EXPECT_EQ(EndUninstallScript(1), 0);
        EXPECT_EQ(Snapshot(), before);
    }
}

}  // namespace
