// The host running check over the machine's running-object table: entries held in-process, by another process, by a killed one.
#include "src/host/AcadRunning.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/win/ActiveObjectStub.h"
#include "platform/win/RunningObjectTable.h"
#include "platform/win/WinReg.h"
#include "tests/host/HostFixture.h"

namespace {

using vel::test::HostTest;
using vel::test::ShellQuote;

class AcadRunningTest : public HostTest {
protected:
    // Publishes an active object for the class of `progId` in this process.
    DWORD Hold(const std::string& progId)
    {
        CoInitialize(nullptr);
        const GUID clsid = velmachine::ClassIdOfProgId(progId);
        win::ActiveObjectStub* object = win::ActiveObjectStub::Create();
        DWORD registration = 0;
        EXPECT_EQ(RegisterActiveObject(object, clsid, ACTIVEOBJECT_STRONG, &registration), S_OK);
        object->Release();
        return registration;
    }
    // Registers `progId` alone in HKEY_CLASSES_ROOT with the class velmachine gives it.
    void RegisterProgId(const std::string& progId)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, (progId + "\\CLSID").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  0);
        const std::string text = win::TextFromGuid(velmachine::ClassIdOfProgId(progId));
        ASSERT_EQ(RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1)),
                  0);
        RegCloseKey(key);
    }
};

// Guards: no host registered means not running; a registered host runs only
// while its entry is held, whichever of its ProgIDs was published; an entry
// of a class that no host ProgID names does not count.
TEST_F(AcadRunningTest, RunningOnlyWhileAnEntryIsHeld)
{
    EXPECT_EQ(IsAcadRunning(), 0);
    EXPECT_EQ(IsProgIdActive(u"AutoCAD.Application"), 0);

    AddHost("ACAD-1", "AutoCAD 2000");  // registers AutoCAD.Application and AutoCAD.Application.15
    EXPECT_EQ(IsAcadRunning(), 0);
    const DWORD held = Hold("AutoCAD.Application.15");
    EXPECT_EQ(IsProgIdActive(u"AutoCAD.Application"), 1);  // the same class
    EXPECT_EQ(IsProgIdActive(u"AutoCAD.Application.15"), 1);
    EXPECT_EQ(IsAcadRunning(), 1);
    const DWORD other = Hold("Other.Program");
    EXPECT_EQ(RevokeActiveObject(held, nullptr), S_OK);
    EXPECT_EQ(IsAcadRunning(), 0);
    EXPECT_EQ(RevokeActiveObject(held, nullptr), E_INVALIDARG);
    EXPECT_EQ(RevokeActiveObject(other, nullptr), S_OK);
}

// Guards: a host that registers only one versioned ProgID (here "2000", the
// last one asked) is found; a ProgID whose class id text is malformed counts as not running.
TEST_F(AcadRunningTest, EachProgIdIsAsked)
{
    RegisterProgId("AutoCAD.Application.2000");
    const DWORD held = Hold("AutoCAD.Application.2000");
    EXPECT_EQ(IsAcadRunning(), 1);
    EXPECT_EQ(RevokeActiveObject(held, nullptr), S_OK);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "AutoCAD.Application\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              0);
    const char bad[] = "{not-a-class-id}";
    ASSERT_EQ(RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(bad), sizeof bad), 0);
    RegCloseKey(key);
    EXPECT_EQ(IsProgIdActive(u"AutoCAD.Application"), 0);
}

// Guards: an entry held by another process counts while that process lives
// (velmachine run-as-host), and no longer once it has been killed, although
// its file is still there; a following holder clears the stale file.
TEST_F(AcadRunningTest, EntryOfAKilledProcessDoesNotCount)
{
    AddHost("ACAD-1", "AutoCAD 2000");
    const std::string ready = machine.Root() + "/ready";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The command announces its process id, then waits to be killed (away from the test's output).
        const std::string script = "echo $$ > " + ShellQuote(ready + ".new") + " && mv " + ShellQuote(ready + ".new") +
                                   " " + ShellQuote(ready) + " && exec sleep 60 </dev/null >/dev/null 2>&1";
        execl((std::string(VEL_BIN_DIR) + "/velmachine").c_str(), "velmachine", "run-as-host",
              machine.Root().c_str(), "AutoCAD.Application.15", "--", "/bin/sh", "-c", script.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 2000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(ready));
    EXPECT_EQ(IsAcadRunning(), 1);

    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The entry file stays behind; the command (the sleep) lives on, but it never held the lock.
    ASSERT_EQ(win::RunningObjectTable::Entries().size(), 1u);
    EXPECT_FALSE(win::RunningObjectTable::Entries()[0].live);
    EXPECT_EQ(IsAcadRunning(), 0);
    std::ifstream announced(ready);
    long command = 0;
    announced >> command;
    if (command > 0)
        kill(static_cast<pid_t>(command), SIGKILL);

    const DWORD held = Hold("AutoCAD.Application.15");
    ASSERT_EQ(win::RunningObjectTable::Entries().size(), 1u);
    EXPECT_TRUE(win::RunningObjectTable::Entries()[0].live);
    EXPECT_EQ(RevokeActiveObject(held, nullptr), S_OK);
    EXPECT_TRUE(win::RunningObjectTable::Entries().empty());
}

// Guards the running-object table against what is not an entry: a FIFO named like an entry of
// the host's class hung the setup's running check and velmachine show for ever (opening it waited
// for a writer); a link to a held entry or a directory is no entry either. None of them counts,
// the check answers at once and show lists only the held entry.
TEST_F(AcadRunningTest, OnlyRegularFilesAreEntries)
{
    AddHost("ACAD-1", "AutoCAD 2000");
    const std::string directory = win::RunningObjectTable::Directory();
    const std::string classId = win::TextFromGuid(velmachine::ClassIdOfProgId("AutoCAD.Application"));
    const DWORD held = Hold("Other.Program");
    std::string heldEntry;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        heldEntry = entry.path().string();
    ASSERT_FALSE(heldEntry.empty());
    ASSERT_EQ(mkfifo((directory + "/" + classId + ".1.1").c_str(), 0644), 0);
    ASSERT_EQ(symlink(heldEntry.c_str(), (directory + "/" + classId + ".2.1").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(directory + "/" + classId + ".3.1"));

    // The checks run in a child, so that a hang fails the test instead of stopping it: its exit
    // code is 0 when the host is not running and the table lists the one held entry.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(IsAcadRunning() != 0 ? 1 : win::RunningObjectTable::Entries().size() != 1 ? 2 : 0);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1000 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_EQ(done, child) << "the running check hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const vel::test::ToolRun show =
        vel::test::RunTool("timeout 10 " + std::string(VEL_BIN_DIR) + "/velmachine show " + ShellQuote(machine.Root()));
    EXPECT_EQ(show.exitCode, 0) << show.output;
    EXPECT_EQ(show.output.find(classId), std::string::npos) << show.output;
    EXPECT_EQ(RevokeActiveObject(held, nullptr), S_OK);
}

// Guards: run-as-host holds the entry exactly while its command runs and
// passes the command's exit code on.
TEST_F(AcadRunningTest, RunAsHostHoldsWhileTheCommandRuns)
{
    AddHost("ACAD-1", "AutoCAD 2000");
    const std::string root = ShellQuote(machine.Root());
    const vel::test::ToolRun inside = vel::test::RunTool(
        Velmachine("run-as-host " + root + " AutoCAD.Application -- " + Velmachine("show " + root) + " ; exit 3"));
    // The shell's "; exit 3" belongs to the outer command line: the tool passes on show's 0.
    EXPECT_NE(inside.output.find("AutoCAD.Application.15 process"), std::string::npos) << inside.output;
    EXPECT_NE(inside.output.find(" running"), std::string::npos) << inside.output;
    const vel::test::ToolRun code =
        vel::test::RunTool(Velmachine("run-as-host " + root + " AutoCAD.Application.15 -- /bin/sh -c 'exit 7'"));
    EXPECT_EQ(code.exitCode, 7);
    // A command that cannot be started is said with the system's reason, as a shell would.
    const vel::test::ToolRun missing =
        vel::test::RunTool(Velmachine("run-as-host " + root + " AutoCAD.Application -- /nonexistent/command"));
    EXPECT_EQ(missing.exitCode, 127);
    EXPECT_NE(missing.output.find("cannot run /nonexistent/command: No such file or directory"), std::string::npos)
        << missing.output;
    EXPECT_EQ(IsAcadRunning(), 0);
}

}  // namespace
