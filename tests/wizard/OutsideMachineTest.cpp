// Tests of the machine's boundary in whole installations: a package cannot reach the host's files behind Z:.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/shell/ShellFixture.h"
#include "tests/support/TempMachine.h"
#include "tests/wizard/OneHostMachine.h"
#include "tools/velmachine/MachineSetup.h"

namespace {

using vel::test::RunSetup;
using vel::test::SetupRun;
using vel::test::TempMachine;

void Prepare(const TempMachine& machine)
{
    vel::test::PrepareOneHostMachine(machine);
}

// Guards the machine's boundary against a package's copy script: a line with flag 4 may name any
// full path, and Z: is the host's /. Writing a new host file there, or replacing an existing one
// without a question (flag 2), fails like any file that cannot be extracted (message 13; No ends
// the installation with a rollback), and the host's files stay as they were.
TEST(OutsideMachineTest, CopyScriptCannotWriteTheHostsFiles)
{
    struct Case {
        const char* what;
        const char* line;  // the copy script's line, with Z for the host directory as a Z: path
    } cases[] = {
        {"a new file", "4testmod.dat=Z\\new.txt\n"},
        {"an existing file replaced without a question", "6testmod.dat=Z\\existing.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempMachine machine;  // each run on a fresh machine: the stand-in uninstaller removes nothing
        Prepare(machine);
        const std::string outside = machine.Root() + "/outside";
        std::filesystem::create_directories(outside);
        { std::ofstream(outside + "/existing.txt") << "host file"; }
        std::string z = "Z:" + outside;
        std::replace(z.begin(), z.end(), '/', '\\');
        const std::string line = c.line;
        const std::map<std::string, std::string> members = {
            {"lng.dat", "Deutsch=ger.lng;ger\n"},
            {"Welcome.ger", "Willkommen.\r\n"},
            {"Acad.ver", "R15.0\n"},
            {"Core.ver", "Yes\nR15.0\n4 7 0\n"},
            {"Module.ver", "Testmodul\n1 0 0 Win32 R15.0\n$(DEST_REG)\\DEFAULT_SET\\TESTMOD\n"},
            {"Uninstal.txt", "testmod\\testmod.uns\n"},
            {"Dirs.scr", "0testmod\n"},
            {"Copy.scr", line.substr(0, line.find('=') + 1) + z + line.substr(line.find('=') + 2)},
            {"RegTree.scr", "0$(DEST_REG)\\DEFAULT_SET\\TESTMOD\n"},
            {"Reg.scr", ""},
            {"testmod.dat", "module data\n"},
            {"uninstall.exe", "stand-in of the uninstaller\n"},
        };
        const SetupRun run = RunSetup(machine, members,
                                      "dialog 129 click OK\n"
                                      "dialog 159 set 1010 \"Firma\"\n"
                                      "dialog 159 set 1011 \"Benutzer\"\n"
                                      "dialog 159 click OK\n"
                                      "box \"kann nicht extrahiert werden\" NO\n");
        EXPECT_EQ(run.exitCode, 5) << run.All();
        EXPECT_EQ(run.Starting("box ").size(), 1u) << run.All();
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(outside))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"existing.txt"});
        std::ifstream in(outside + "/existing.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "host file");
    }
}

}  // namespace
