// The running check as the installation meets it: message 37 while the host runs, Cancel, and Retry after the host has ended.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/afx/AfxUiBackend.h"
#include "platform/afx/CWinApp.h"
#include "platform/ui/script/ScriptBackend.h"
#include "res/resource.h"
#include "src/host/AcadRunning.h"
#include "tests/host/HostFixture.h"
#include "tests/support/BoxHook.h"

namespace {

using vel::test::HostTest;
using vel::test::ShellQuote;

// What the installation does before its first page: message 37 (Retry and
// Cancel, the stop icon) for as long as the host runs. 0 when it no longer
// runs, -1 when the user cancelled.
int WaitUntilTheHostHasEnded()
{
    while (IsAcadRunning() != 0) {
        if (AfxMessageBox(IDS_ACAD_RUNNING, MB_RETRYCANCEL | MB_ICONERROR, 0) == IDCANCEL)
            return -1;
    }
    return 0;
}

class HostRunningBoxTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        AddHost("ACAD-1", "AutoCAD 2000");
    }
    void TearDown() override
    {
        InstallUiBackend(nullptr);
        EndHost();
    }

    // The host runs as another process: velmachine run-as-host with a command that waits.
    void StartHost()
    {
        const std::string ready = machine.Root() + "/ready";
        host = fork();
        ASSERT_GE(host, 0);
        if (host == 0) {
            const std::string script = "touch " + ShellQuote(ready) + " && exec sleep 60 </dev/null >/dev/null 2>&1";
            // The command is its own process group, so that ending the host ends its command too.
            setpgid(0, 0);
            execl((std::string(VEL_BIN_DIR) + "/velmachine").c_str(), "velmachine", "run-as-host",
                  machine.Root().c_str(), "AutoCAD.Application", "--", "/bin/sh", "-c", script.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 2000 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(std::filesystem::exists(ready));
    }
    // Kills the host (velmachine and its command) and waits for it.
    void EndHost()
    {
        if (host <= 0)
            return;
        kill(-host, SIGKILL);
        kill(host, SIGKILL);
        int status = 0;
        waitpid(host, &status, 0);
        host = -1;
    }
    // The scripted backend with `answers`, with `onBox` run as each box appears.
    ScriptBackend& Answers(const std::string& answers, std::function<void(const UiWindow&)> onBox)
    {
        std::string error;
        std::unique_ptr<ScriptBackend> script = ScriptBackend::FromText(answers, error);
        EXPECT_TRUE(script) << error;
        ScriptBackend& backend = *script;
        InstallUiBackend(std::make_unique<vel::test::BoxHookBackend>(std::move(script), std::move(onBox)));
        return backend;
    }

    pid_t host = -1;
};

// Guards: while the host runs message 37 is shown, and Cancel ends the wait.
TEST_F(HostRunningBoxTest, CancelOnMessage37)
{
    StartHost();
    int boxes = 0;
    ScriptBackend& ui = Answers("box \"AutoCAD is running.\\nClose it and click Retry.\" CANCEL\n",
                                [&](const UiWindow&) { ++boxes; });
    EXPECT_EQ(WaitUntilTheHostHasEnded(), -1);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(ui.AnswersLeft(), 0u);
}

// Guards: the user ends the host (here: it is killed) while message 37 is
// shown; Retry then finds it no longer running although its entry file is
// still there, and no second box comes.
TEST_F(HostRunningBoxTest, RetryAfterTheHostHasEnded)
{
    StartHost();
    int boxes = 0;
    ScriptBackend& ui = Answers("box \"AutoCAD is running\" RETRY\n", [&](const UiWindow&) {
        ++boxes;
        EndHost();
    });
    EXPECT_EQ(WaitUntilTheHostHasEnded(), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(ui.AnswersLeft(), 0u);
    EXPECT_FALSE(std::filesystem::is_empty(machine.Root() + "/rot"));
}

}  // namespace
