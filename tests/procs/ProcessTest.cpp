// Processes of the platform layer: finding the program, the exact command line, exit codes, handles.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/afx/CWinThread.h"
#include "platform/win/Machine.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "tests/support/TempMachine.h"

namespace {

const std::string ChildProgram = std::string(VEL_BIN_DIR) + "/vel_testchild";

// A machine with the test child installed below C:\ where a test wants it, and a log it writes to.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = m_machine.Root() + "/child.log";
        setenv("VEL_CHILD_LOG", m_log.c_str(), 1);
    }
    void TearDown() override { unsetenv("VEL_CHILD_LOG"); }

    // Copies the child to a path below C:\ ("a/b.exe"), without its execute bit as an extraction leaves it.
    void InstallChild(const std::string& relative)
    {
        const std::string host = m_machine.Host(relative);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(ChildProgram, host, std::filesystem::copy_options::overwrite_existing);
        chmod(host.c_str(), 0644);
    }

    // Runs a command line to its end; the exit code, or -1 when it did not start (with `error`).
    long long Run(const char* application, const std::string& commandLine, DWORD& error,
                  const char* directory = nullptr, const char* environment = nullptr)
    {
        std::string line = commandLine;
        STARTUPINFO startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEONFEEDBACK;
        startup.wShowWindow = SW_SHOWDEFAULT;
        PROCESS_INFORMATION info{};
        SetLastError(0);
        if (!CreateProcess(application, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                           const_cast<char*>(environment), directory, &startup, &info)) {
            error = GetLastError();
            return -1;
        }
        error = 0;
        EXPECT_TRUE(CloseHandle(info.hThread));
        EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        EXPECT_TRUE(CloseHandle(info.hProcess));
        return code;
    }

    // The lines the child logged with `prefix`, without it.
    std::vector<std::string> Logged(const std::string& prefix) const
    {
        std::ifstream in(m_log);
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line.substr(prefix.size()));
            }
        }
        return found;
    }

    vel::test::TempMachine m_machine;
    std::string m_log;
};

// Guards the Windows meaning of exit codes: the installer reads an odd code as a failed removal,
// so a crashed or killed uninstaller must never read as an even (successful) one.
TEST_F(ProcessTest, ExitCodesAreThoseOfWindows)
{
    InstallChild("bin/child.exe");
    const struct {
        std::string arguments;
        DWORD expected;
    } cases[] = {
        {"", 0},
        {"exit=2", 2},
        {"exit=1 exit=7", 7},
        {"exit=255", 255},
        {"signal=" + std::to_string(SIGSEGV), 0xC0000005},
        {"signal=" + std::to_string(SIGABRT), 3},
        {"signal=" + std::to_string(SIGKILL), 1},
        {"signal=" + std::to_string(SIGINT), 0xC000013A},
    };
    for (const auto& c : cases) {
        DWORD error = 0;
        EXPECT_EQ(Run(nullptr, "C:\\bin\\child.exe " + c.arguments, error), c.expected) << c.arguments;
        EXPECT_EQ(error, 0u);
    }
}

// Guards the hand-over of the exact line: the rollback passes paths with blanks unquoted, and the
// uninstaller can only tell them apart from its switch when it sees the line byte for byte.
TEST_F(ProcessTest, ChildGetsTheExactCommandLineMachineAndDirectory)
{
    InstallChild("Program Files/My Mod/uninstall.exe");
    m_machine.MakeDir("work dir");
    const std::string line = "C:\\Program Files\\My Mod\\uninstall.exe  C:\\dest dir\\x\\mod.uns /f \"q \xE4\"";
    DWORD error = 0;
    EXPECT_EQ(Run(nullptr, line, error, "C:\\work dir"), 0) << error;
    EXPECT_EQ(Logged("cmdline:"), std::vector<std::string>{line});
    EXPECT_EQ(Logged("machine:"), std::vector<std::string>{m_machine.Root()});
    EXPECT_EQ(Logged("cwd:"), std::vector<std::string>{"C:\\work dir"});
    // The argument vector is the rest of the line split by the C runtime's rules, in UTF-8.
    EXPECT_EQ(Logged("arg:"), (std::vector<std::string>{"C:\\dest", "dir\\x\\mod.uns", "/f", "q \xC3\xA4"}));
    // The execute bit that the copy lacked was set.
    EXPECT_EQ(access(m_machine.Host("Program Files/My Mod/uninstall.exe").c_str(), X_OK), 0);
}

// Guards the documented search for the program of a command line without a program name.
TEST_F(ProcessTest, ProgramIsFoundFromTheCommandLineAsWindowsDoes)
{
    InstallChild("Program Files/My Mod/un.exe");
    InstallChild("Other/run.exe");
    m_machine.MakeDir("WINDOWS/SYSTEM32");
    InstallChild("WINDOWS/SYSTEM32/sysprog.exe");
    const struct {
        std::string line;
        std::string expectedArgs;  // the arguments the child saw, joined by "|"
    } cases[] = {
        {"C:\\Program Files\\My Mod\\un.exe a b", "a|b"},
        {"C:\\Program Files\\My Mod\\un a", "a"},                    // ".exe" added
        {"\"C:\\Program Files\\My Mod\\un\" \"a b\"", "a b"},        // quoted, ".exe" added
        {"  C:\\Other\\run.exe x", "x"},                              // leading blanks
        {"C:\\Other\\run.exe", ""},
        {"sysprog.exe y", "y"},                                       // bare name: the system directory
    };
    for (const auto& c : cases) {
        std::filesystem::remove(m_log);
        DWORD error = 0;
        EXPECT_EQ(Run(nullptr, c.line, error), 0) << c.line << " error " << error;
        std::string joined;
        for (const std::string& arg : Logged("arg:")) {
            joined += (joined.empty() ? "" : "|") + arg;
        }
        EXPECT_EQ(joined, c.expectedArgs) << c.line;
        EXPECT_EQ(Logged("cmdline:"), std::vector<std::string>{c.line});
    }

    // The shortest prefix that names a file wins, as on Windows: the reason registered lines quote their path.
    InstallChild("Program Files/My.exe");
    DWORD error = 0;
    std::filesystem::remove(m_log);
    EXPECT_EQ(Run(nullptr, "C:\\Program Files\\My Mod\\un.exe exit=4", error), 4);
    EXPECT_EQ(Logged("arg:"), (std::vector<std::string>{"Mod\\un.exe", "exit=4"}));
    EXPECT_EQ(Run(nullptr, "\"C:\\Program Files\\My Mod\\un.exe\" exit=4", error), 4);

    // Bare name in the current directory.
    SetCurrentDirectory("C:\\Other");
    EXPECT_EQ(Run(nullptr, "run exit=6", error), 6);
}

TEST_F(ProcessTest, ApplicationNameIsTakenAsItIs)
{
    InstallChild("ws/uninstall.exe");
    DWORD error = 0;
    const std::string line = "C:\\ws\\uninstall.exe C:\\a b\\c.uns /f exit=5";
    EXPECT_EQ(Run("C:\\ws\\uninstall.exe", line, error), 5);
    EXPECT_EQ(Logged("cmdline:"), std::vector<std::string>{line});
    // No extension is added to the application name.
    EXPECT_EQ(Run("C:\\ws\\uninstall", line, error), -1);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

// Guards the failures the installer meets: a missing uninstaller (no workspace copy), one that is
// no program of this machine, a bad directory, a null argument. Nothing may start.
TEST_F(ProcessTest, FailuresToStart)
{
    m_machine.MakeDir("ws");
    m_machine.WriteHostFile("ws/script.exe", "#!/bin/sh\nexit 0\n");
    m_machine.WriteHostFile("ws/pe.exe", std::string("MZ\x90\0", 4));
    InstallChild("ws/good.exe");
    const struct {
        const char* application;
        std::string line;
        const char* directory;
        DWORD expected;
    } cases[] = {
        {nullptr, "C:\\ws\\uninstall.exe C:\\x.uns /f", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "C:\\no such dir\\uninstall.exe /a", nullptr, ERROR_FILE_NOT_FOUND},
        {"C:\\ws\\uninstall.exe", "C:\\ws\\uninstall.exe /f", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "C:\\ws\\script.exe", nullptr, ERROR_BAD_EXE_FORMAT},
        {nullptr, "C:\\ws\\pe.exe", nullptr, ERROR_BAD_EXE_FORMAT},
        {nullptr, "C:\\ws", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "C:\\ws\\good.exe", "C:\\missing", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        DWORD error = 0;
        EXPECT_EQ(Run(c.application, c.line, error, c.directory), -1) << c.line;
        if (c.directory == nullptr) {
            EXPECT_EQ(error, c.expected) << c.line;
        } else {
            EXPECT_NE(error, 0u) << c.line;
        }
    }
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(CreateProcess(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(std::filesystem::exists(m_log));
}

TEST_F(ProcessTest, EnvironmentBlockReplacesTheEnvironment)
{
    InstallChild("c.exe");
    const std::string other = m_machine.Root() + "/other.log";
    std::string block = "VEL_CHILD_LOG=" + other + std::string(1, '\0') + "VELMORIX_MACHINE=/nowhere" +
                        std::string(1, '\0') + std::string(1, '\0');
    DWORD error = 0;
    EXPECT_EQ(Run(nullptr, "C:\\c.exe", error, nullptr, block.data()), 0);
    EXPECT_FALSE(std::filesystem::exists(m_log));
    std::ifstream in(other);
    std::stringstream text;
    text << in.rdbuf();
    // The machine root is always this process's, whatever the block says.
    EXPECT_NE(text.str().find("machine:" + m_machine.Root() + "\n"), std::string::npos) << text.str();
}

// Guards the one handle table: process, its thread and the class library's threads are all
// waited for, asked and closed through the same calls, and a closed handle is refused.
TEST_F(ProcessTest, HandlesOfProcessesAndThreadsShareOneTable)
{
    InstallChild("c.exe");
    std::string line = "C:\\c.exe sleep=200 exit=9";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_FALSE(GetExitCodeProcess(info.hThread, &code));  // a thread handle is no process handle
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(info.hThread, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_FALSE(CloseHandle(info.hProcess));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A file handle is no waitable object.
    HANDLE file = CreateFile("C:\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);
    EXPECT_TRUE(CloseHandle(file));

    CWinThread* thread = AfxBeginThread([](LPVOID) -> UINT { return 42; }, nullptr, THREAD_PRIORITY_NORMAL, 0,
                                        CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), WAIT_TIMEOUT);
    thread->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(GetExitCodeProcess(thread->m_hThread, &code));
    HANDLE handle = thread->m_hThread;
    delete thread;
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);  // the object closed its handle
}

// Guards against zombies: a child whose handles are closed before it ends is still collected.
TEST_F(ProcessTest, ChildClosedWithoutWaitingIsCollected)
{
    InstallChild("c.exe");
    std::string line = "C:\\c.exe sleep=50";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    const pid_t pid = static_cast<pid_t>(info.dwProcessId);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // Collected means gone from the process table (a zombie would stay until this test process ends).
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
        gone = kill(pid, 0) != 0 && errno == ESRCH;
        if (!gone)
            usleep(10000);
    }
    EXPECT_TRUE(gone);
}

TEST(SplitCommandLine, FollowsTheRuntimeRules)
{
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  a  b\t c ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
        {"\\\\\"a\"", {"\\a"}},          // 2 backslashes + quote: one backslash, the quote delimits
        {"\\\"a", {"\"a"}},              // 1 backslash + quote: a literal quote
        {"\"a \"\"b\"\" c\"", {"a \"b\" c"}},
        {"\"open", {"open"}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::SplitCommandLine(c.line), c.args) << c.line;
    }
}

}  // namespace
