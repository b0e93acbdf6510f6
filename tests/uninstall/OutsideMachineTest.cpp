// veluninstall and the machine's boundary: records naming the host's / behind Z: remove nothing there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/uninstall/UninstallFixture.h"

namespace {

using vel::test::ScriptText;

class OutsideMachineTest : public vel::test::UninstallFixture {};

// Guards the boundary of a rollback: a script (written by a hostile package, or damaged) whose
// records name a file and an empty directory on Z: must not delete them, as Z: is the host's
// own /. Each is reported as not removed (access denied) and the machine's own records still go.
TEST_F(OutsideMachineTest, RecordsOnTheHostsDriveRemoveNothingThere)
{
    const std::string outside = machine.Root() + "/outside";
    std::filesystem::create_directories(outside + "/empty");
    { std::ofstream(outside + "/victim.txt") << "host file"; }
    std::string z = "Z:" + outside;
    std::replace(z.begin(), z.end(), '/', '\\');
    machine.MakeDir("Mod");
    machine.WriteHostFile("Mod/mine.txt", "x");
    machine.WriteHostFile("Mod/mod.uns", ScriptText({"6 0@" + z + "\\empty", "0 0@" + z + "\\victim.txt",
                                                     "0 1@" + z + "\\victim.txt", "0 0@C:\\Mod\\mine.txt"}));

    const vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns /f");
    EXPECT_EQ(run.exitCode % 2, 1) << run.err;
    EXPECT_NE(run.err.find("Access is denied."), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(outside + "/victim.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(outside + "/empty"));
    EXPECT_FALSE(machine.HostExists("Mod/mine.txt"));
}

}  // namespace
