// Tests of the setup's exit codes: each way a run ends gives its own documented code and closing record line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/shell/ShellFixture.h"
#include "tests/support/TempMachine.h"
#include "tools/velmachine/MachineSetup.h"

namespace {

using vel::test::Quote;
using vel::test::RunCommand;
using vel::test::RunSetup;
using vel::test::SetupRun;
using vel::test::TempMachine;

// A small module that needs the core 4 7 0 of release R15.0: one language, a welcome text, one
// directory, one file, one value. "uninstall.exe" is a stand-in: these runs look at the outcome,
// the rollback itself is tested with the driver.
std::map<std::string, std::string> Package()
{
    return {
        {"lng.dat", "Deutsch=ger.lng;ger\n"},
        {"Welcome.ger", "Willkommen.\r\n"},
        {"Acad.ver", "R15.0\n"},
        {"Core.ver", "Yes\nR15.0\n4 7 0\n"},
        {"Module.ver", "Testmodul\n1 0 0 Win32 R15.0\n$(DEST_REG)\\DEFAULT_SET\\TESTMOD\n"},
        {"Uninstal.txt", "testmod\\testmod.uns\n"},
        {"Dirs.scr", "0testmod\n"},
        {"Copy.scr", "0testmod.dat=testmod\\testmod.dat\n"},
        {"RegTree.scr", "0$(DEST_REG)\\DEFAULT_SET\\TESTMOD\n"},
        {"Reg.scr", "0$(DEST_REG)\\DEFAULT_SET\\TESTMOD=Path;$(DEST)\\testmod\n"},
        {"testmod.dat", "module data\n"},
        {"uninstall.exe", "stand-in of the uninstaller\n"},
    };
}

// The machine of a case: whether the host product and which core (empty: none) are installed.
struct MachineSpec {
    bool host = true;
    const char* coreVersion = "4 7 0";
};

void Prepare(const TempMachine& machine, const MachineSpec& spec)
{
    std::filesystem::remove(machine.DriveC());
    bool existed = false;
    std::string error;
    ASSERT_TRUE(velmachine::InitMachine(machine.Root(), existed, error)) << error;
    if (spec.host) {
        velmachine::HostSpec host;
        host.release = "R15.0";
        host.id = "ACAD-1";
        host.location = "C:\\ACAD";
        host.product = "AutoCAD 2000";
        host.language = "Deutsch";
        host.current = true;
        ASSERT_TRUE(velmachine::AddHost(host, error)) << error;
    }
    if (*spec.coreVersion) {
        ASSERT_TRUE(velmachine::AddCore({"R15.0", "ACAD-1", "C:\\Velmorix", spec.coreVersion}, error)) << error;
    }
}

const std::string kToTheUserPage = "dialog 129 click OK\n";
const std::string kWholeRun = kToTheUserPage +
                              "dialog 159 set 1010 \"Firma\"\n"
                              "dialog 159 set 1011 \"Benutzer\"\n"
                              "dialog 159 click OK\n";

// One way a run ends: the machine, the members replaced (an empty text removes one), the answers,
// the exit code and the transcript's closing line.
struct Outcome {
    const char* name;
    MachineSpec machine;
    std::map<std::string, std::string> changes;
    std::string answers;
    int exitCode;
    const char* summary;
};

std::vector<Outcome> Outcomes()
{
    return {
        {"Installed", {}, {}, kWholeRun, 0, "outcome 0 installed"},
        {"CancelledOnTheWelcomePage", {}, {}, "dialog 129 escape\nbox \"wirklich abbrechen\" YES\n", 3,
         "outcome 3 cancelled"},
        {"CancelledOnTheUserPageRolledBack", {}, {},
         kToTheUserPage + "dialog 159 click CANCEL\nbox \"wirklich abbrechen\" YES\n", 3, "outcome 3 cancelled"},
        {"NoHostProductOfTheRelease", {false, ""}, {}, kToTheUserPage + "box OK\n", 4,
         "outcome 4 prerequisite-missing"},
        {"NoCore", {true, ""}, {}, kToTheUserPage + "box OK\n", 4, "outcome 4 prerequisite-missing"},
        {"CoreTooOld", {true, "4 6 9"}, {}, kToTheUserPage + "box OK\n", 4, "outcome 4 prerequisite-missing"},
        {"DirectoryScriptMissingRolledBack", {}, {{"Dirs.scr", ""}}, kWholeRun + "box OK\n", 5,
         "outcome 5 rolled-back"},
        {"RegistryKeyThatCannotBeMadeRolledBack", {}, {{"RegTree.scr", "0HKEY_NOWHERE\\Velmorix\n"}},
         kWholeRun + "box OK\nbox OK\n", 5, "outcome 5 rolled-back"},
        {"NoAcadVer", {}, {{"Acad.ver", ""}}, kToTheUserPage + "box OK\n", 6, "outcome 6 failed"},
        {"CoreVerWithoutItsVersionLine", {}, {{"Core.ver", "Yes\nR15.0\n"}}, kToTheUserPage + "box OK\n", 6,
         "outcome 6 failed"},
        {"LanguageListThatIsRefused", {}, {{"lng.dat", "\n"}}, "", 6, "outcome 6 failed"},
    };
}

// Names the case in test listings.
void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << outcome.name;
}

class ExitCodeOutcomeTest : public ::testing::TestWithParam<Outcome> {};

// Guards the exit code and the transcript's closing line of each outcome: a cancel, a missing
// host or core (not reported as a failure of the package), a damaged control member (not
// reported as a missing prerequisite), a rollback, and success. The host-running case is
// tested with a running host (HostRunningSetupTest), the cancel inside a phase with the driver.
TEST_P(ExitCodeOutcomeTest, HasItsCode)
{
    const Outcome& c = GetParam();
    TempMachine machine;
    Prepare(machine, c.machine);
    std::map<std::string, std::string> members = Package();
    for (const auto& [name, bytes] : c.changes) {
        if (bytes.empty())
            members.erase(name);
        else
            members[name] = bytes;
    }
    const SetupRun run = RunSetup(machine, members, c.answers);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.All();
    ASSERT_GE(run.transcript.size(), 2u) << run.All();
    EXPECT_EQ(run.transcript[run.transcript.size() - 2], c.summary) << run.All();
    EXPECT_EQ(run.transcript.back(), "exit " + std::to_string(c.exitCode)) << run.All();
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ExitCodeOutcomeTest, ::testing::ValuesIn(Outcomes()),
                         [](const ::testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

// Guards the start-up failure: a setup program without a package (its index cannot be read)
// shows message 32 and ends with code 7, not with the code of a successful run.
TEST(ExitCodeTest, StartUpFailure)
{
    TempMachine machine;
    Prepare(machine, {});
    machine.MakeDir("Temp");
    std::filesystem::copy_file(std::string(VEL_BIN_DIR) + "/velsetup", machine.Host("setup.exe"));
    const std::string answers = machine.Root() + "/answers.txt";
    const std::string transcript = machine.Root() + "/transcript.txt";
    std::ofstream(answers) << "box \"Archivierte Dateien\" OK\n";
    const std::string command = "cd " + Quote(machine.DriveC()) + " && env VELMORIX_MACHINE=" + Quote(machine.Root()) +
                                " TEMP='C:\\Temp' VELMORIX_UI=script:" + Quote(answers) +
                                " VELMORIX_TRANSCRIPT=" + Quote(transcript) + " ./setup.exe >/dev/null 2>&1";
    EXPECT_EQ(RunCommand(command), 7);
    const std::vector<std::string> lines = vel::test::ReadLines(transcript);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "outcome 7 start-up-failed");
    EXPECT_EQ(lines.back(), "exit 7");
}

}  // namespace
