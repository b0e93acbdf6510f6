// Tests of what the setup says when it fails: each failure with its own reason, never a stale one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/shell/ShellFixture.h"
#include "tests/support/TempMachine.h"
#include "tests/wizard/OneHostMachine.h"
#include "tools/velmachine/MachineSetup.h"

namespace {

using vel::test::Quote;
using vel::test::RunCommand;
using vel::test::RunSetup;
using vel::test::SetupRun;
using vel::test::TempMachine;

void Prepare(const TempMachine& machine)
{
    vel::test::PrepareOneHostMachine(machine);
}

std::map<std::string, std::string> Package(const std::string& copyScript)
{
    return {
        {"lng.dat", "Deutsch=ger.lng;ger\n"},
        {"Welcome.ger", "Willkommen.\r\n"},
        {"Acad.ver", "R15.0\n"},
        {"Core.ver", "Yes\nR15.0\n4 7 0\n"},
        {"Module.ver", "Testmodul\n1 0 0 Win32 R15.0\n$(DEST_REG)\\DEFAULT_SET\\TESTMOD\n"},
        {"Uninstal.txt", "testmod\\testmod.uns\n"},
        {"Dirs.scr", "0testmod\n"},
        {"Copy.scr", copyScript},
        {"RegTree.scr", ""},
        {"Reg.scr", ""},
        {"testmod.dat", "module data\n"},
        {"uninstall.exe", "stand-in of the uninstaller\n"},
    };
}

// Flips the first byte of member `name`'s stored stream (its signature) in the package file.
void DamageMember(const std::string& package, const std::string& name)
{
    std::fstream file(package, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto word = [&](size_t at, size_t size) {
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return value;
    };
    size_t at = word(bytes.size() - 6, 4);
    const uint32_t count = word(bytes.size() - 2, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameLength = word(at + 12, 4);
        const std::string stored = bytes.substr(at + 16, nameLength - 1);
        const uint32_t size = word(at + 24 + nameLength, 4);
        const size_t data = at + 28 + nameLength;
        if (stored == name) {
            file.seekp(static_cast<std::streamoff>(data));
            file.put(static_cast<char>(bytes[data] ^ 0xFF));
            return;
        }
        at = data + size;
    }
    FAIL() << "no member " << name;
}

// Guards the reason of a damaged uninstaller member: the box said "The system cannot find the
// file specified.", the stale status of a registry value looked for earlier (the installed
// module's version); it names the member and the damage (the package's checksums), and the run
// ends before anything is installed (exit 6).
TEST(StaleReasonTest, DamagedUninstallerSaysItIsDamaged)
{
    TempMachine machine;
    Prepare(machine);
    machine.MakeDir("Temp");
    const std::string package = machine.Host("setup.exe");
    vel::test::BuildPackage(std::string(VEL_BIN_DIR) + "/velsetup", package, Package(""));
    DamageMember(package, "uninstall.exe");
    const std::string answers = machine.Root() + "/answers.txt";
    const std::string transcript = machine.Root() + "/transcript.txt";
    std::ofstream(answers) << "dialog 129 click OK\nbox OK\n";
    const std::string command = "cd " + Quote(machine.DriveC()) + " && env VELMORIX_MACHINE=" + Quote(machine.Root()) +
                                " TEMP='C:\\Temp' VELMORIX_UI=script:" + Quote(answers) +
                                " VELMORIX_TRANSCRIPT=" + Quote(transcript) + " ./setup.exe >/dev/null 2>&1";
    EXPECT_EQ(RunCommand(command), 6);
    SetupRun run;
    run.transcript = vel::test::ReadLines(transcript);
    EXPECT_TRUE(run.Has("box owner=102 flags=0x10 caption=\"Fehler\" text=\"Fehler in der Installationsdatei\\nThe "
                        "package is damaged: its member \\\"uninstall.exe\\\" is not as it was packed. Please obtain a "
                        "new copy of the package.\\nReason: The file or directory is corrupted and unreadable.\\r\\n\""))
        << run.All();
}

// Guards the copy phase's box for a target too long for a path: it named the file as "" (the
// empty result of the refused path); it names the target as the script composes it.
TEST(StaleReasonTest, TooLongTargetIsNamedInTheBox)
{
    TempMachine machine;
    Prepare(machine);
    const std::string tail = std::string(250, 'a') + "\\testmod.dat";
    const SetupRun run = RunSetup(machine, Package("0testmod.dat=" + tail + "\n"),
                                  "dialog 129 click OK\n"
                                  "dialog 159 set 1010 \"Firma\"\n"
                                  "dialog 159 set 1011 \"Benutzer\"\n"
                                  "dialog 159 click OK\n"
                                  "box \"kann nicht extrahiert werden\" NO\n");
    EXPECT_EQ(run.exitCode, 5) << run.All();
    const auto boxes = run.Starting("box ");
    ASSERT_EQ(boxes.size(), 1u) << run.All();
    EXPECT_NE(boxes[0].find("C:\\\\Velmorix\\\\" + std::string(250, 'a')), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("\\\"\\\""), std::string::npos) << boxes[0];
}

// Guards VELMORIX_MACHINE naming no machine: the setup said the host product was missing (exit
// 4) and an empty directory got a registry; now the setup and the uninstaller say that it is not
// a machine (one line each), end as a failed start-up (7) or a refusal (3), and make nothing.
TEST(StaleReasonTest, MachineRootThatIsNoMachineIsSaidSoAndNothingIsMade)
{
    TempMachine scratch;
    const std::string file = scratch.Root() + "/file";
    std::ofstream(file) << "not a machine";
    const std::string empty = scratch.Root() + "/empty";
    std::filesystem::create_directories(empty);
    const struct {
        const char* what;
        std::string root;
    } cases[] = {{"a file", file}, {"a missing path", scratch.Root() + "/missing"}, {"an empty directory", empty}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [program, code] : {std::pair<std::string, int>{"velsetup", 7}, {"veluninstall", 3}}) {
            const std::string err = scratch.Root() + "/err.txt";
            const std::string command = "cd " + Quote(scratch.Root()) + " && env VELMORIX_MACHINE=" + Quote(c.root) +
                                        " VELMORIX_UI=script:/dev/null " + Quote(std::string(VEL_BIN_DIR) + "/" + program) +
                                        " x.uns /f 2>" + Quote(err) + " >/dev/null";
            EXPECT_EQ(RunCommand(command), code) << program;
            const std::vector<std::string> lines = vel::test::ReadLines(err);
            ASSERT_EQ(lines.size(), 1u) << program;
            EXPECT_EQ(lines[0], program + ": " + c.root + ": not a machine (" +
                                    (c.root == file ? "not a directory"
                                     : c.root == empty ? "neither drive_c nor registry.db in it"
                                                      : "no such directory") +
                                    "; velmachine init makes one)");
        }
        EXPECT_FALSE(std::filesystem::exists(scratch.Root() + "/missing"));
        EXPECT_TRUE(std::filesystem::is_empty(empty));
    }
}

}  // namespace
