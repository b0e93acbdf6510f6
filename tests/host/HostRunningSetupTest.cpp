// The setup program started while the host runs (inside velmachine run-as-host): message 37 before any page.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/host/HostFixture.h"
#include "tests/shell/ShellFixture.h"

namespace {

using vel::test::HostTest;
using vel::test::Quote;

class HostRunningSetupTest : public HostTest {
protected:
    // Builds C:\setup.exe and runs it as the command of run-as-host, so the host runs throughout.
    vel::test::SetupRun RunWhileHostRuns(const std::string& answers)
    {
        machine.MakeDir("Temp");
        vel::test::BuildPackage(std::string(VEL_BIN_DIR) + "/velsetup", machine.Host("setup.exe"),
                                {{"lng.dat", "Deutsch=ger.lng;ger\n"}, {"Welcome.ger", "Willkommen.\r\n"}});
        const std::string answerFile = machine.Root() + "/answers.txt";
        const std::string transcript = machine.Root() + "/transcript.txt";
        std::ofstream(answerFile) << answers;
        const std::string command =
            "cd " + Quote(machine.DriveC()) + " && " + Velmachine("run-as-host " + Quote(machine.Root())) +
            " AutoCAD.Application.15 -- env TEMP='C:\\Temp' VELMORIX_UI=script:" + Quote(answerFile) +
            " VELMORIX_TRANSCRIPT=" + Quote(transcript) + " ./setup.exe >/dev/null 2>&1";
        vel::test::SetupRun run;
        run.exitCode = vel::test::RunCommand(command);
        run.transcript = vel::test::ReadLines(transcript);
        return run;
    }
};

// Guards: the check runs before the welcome page; Retry while the host still
// runs asks again; Cancel ends the installation before any page is shown.
TEST_F(HostRunningSetupTest, Message37BeforeAnyPage)
{
    AddHost("ACAD-1", "AutoCAD 2000", "Deutsch", true);
    const vel::test::SetupRun run = RunWhileHostRuns("box \"AutoCAD is running\" RETRY\n"
                                                     "box \"AutoCAD is running\" CANCEL\n");
    EXPECT_EQ(run.exitCode, 4) << run.All();  // a prerequisite missing: the host runs
    const std::vector<std::string> boxes = run.Starting("box ");
    ASSERT_EQ(boxes.size(), 2u) << run.All();
    EXPECT_NE(boxes[0].find("flags=0x15 "), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("text=\"AutoCAD is running.\\nClose it and click Retry.\""), std::string::npos)
        << boxes[0];
    EXPECT_TRUE(run.Starting("open 129").empty()) << run.All();
    EXPECT_TRUE(run.Has("outcome 4 prerequisite-missing")) << run.All();
    EXPECT_TRUE(run.Has("exit 4")) << run.All();
}

}  // namespace
