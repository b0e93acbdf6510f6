// Win32 processes over host programs: finding the program, spawning it directly, waiting and exit codes.
#include "platform/win/WinProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/win/CodePage.h"
#include "platform/win/HostFile.h"
#include "platform/win/Machine.h"
#include "platform/win/MachineState.h"
#include "platform/win/WaitableObject.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"

extern char** environ;

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Windows' status of a program ended by a signal, by the kind of crash.
DWORD ExitCodeOfSignal(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        return 0xC0000005;  // access violation
    case SIGILL:
        return 0xC000001D;  // illegal instruction
    case SIGFPE:
        return 0xC0000094;  // integer division by zero
    case SIGINT:
        return 0xC000013A;  // ended by Ctrl+C
    case SIGABRT:
        return 3;  // the C runtime's abort()
    default:
        return 1;  // killed, as TerminateProcess(process, 1)
    }
}

// One started process; shared by its process and thread handles.
class ProcessState {
public:
    explicit ProcessState(pid_t pid) : m_pid(pid) {}
    ~ProcessState()
    {
        // Both handles are closed. A child nobody waited for is collected when
        // it ends, so that it never stays behind as a zombie.
        if (Reap()) {
            return;
        }
        const pid_t pid = m_pid;
        try {
            std::thread([pid] {
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the child stays a zombie until this process ends.
        }
    }
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    pid_t Pid() const { return m_pid; }

    // Collects the exit status without blocking; true once the process has ended.
    bool Reap()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_reaped) {
            return true;
        }
        int status = 0;
        pid_t got = waitpid(m_pid, &status, WNOHANG);
        if (got == m_pid) {
            m_exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                           : ExitCodeOfSignal(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            m_reaped = true;
        } else if (got < 0 && errno == ECHILD) {
            // Collected elsewhere (a SIGCHLD set to be ignored): the code is lost, so it counts as a failure.
            m_exitCode = 1;
            m_reaped = true;
        }
        return m_reaped;
    }

    DWORD Wait(DWORD ms)
    {
        if (Reap()) {
            return WAIT_OBJECT_0;
        }
        if (ms == INFINITE) {
            // Waits without collecting, so other threads may wait and ask at the same time.
            siginfo_t info{};
            while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
            }
            Reap();
            return WAIT_OBJECT_0;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        auto pause = std::chrono::microseconds(200);
        for (;;) {
            if (Reap()) {
                return WAIT_OBJECT_0;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                return WAIT_TIMEOUT;
            }
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::microseconds(10000));
        }
    }

    DWORD ExitCode()
    {
        if (!Reap()) {
            return STILL_ACTIVE;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_exitCode;
    }

private:
    const pid_t m_pid;
    std::mutex m_mutex;
    bool m_reaped = false;  // guarded by m_mutex
    DWORD m_exitCode = STILL_ACTIVE;
};

// The process handle and the handle of its one thread both wait for the process.
class ProcessHandle : public win::WaitableObject {
public:
    ProcessHandle(win::HandleKind kind, std::shared_ptr<ProcessState> state)
        : WaitableObject(kind), m_state(std::move(state))
    {
    }
    DWORD Wait(DWORD ms) override { return m_state->Wait(ms); }
    DWORD ExitCode() override { return m_state->ExitCode(); }

private:
    std::shared_ptr<ProcessState> m_state;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool HasDirectory(const std::string& name)
{
    return name.find_first_of("\\/:") != std::string::npos;
}

// ".exe" is added to a name whose last component has no extension.
std::string WithDefaultExtension(const std::string& name)
{
    const size_t cut = name.find_last_of("\\/:");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    return last.find('.') == std::string::npos ? name + ".exe" : name;
}

// The host path of an existing regular file behind a Windows path, else empty.
std::string ExistingHostFile(const std::string& windowsPath)
{
    std::string host;
    DWORD error = 0;
    if (!win::HostPathFromWindows(windowsPath, host, error)) {
        return std::string();
    }
    struct stat st {};
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::string();
    }
    return host;
}

std::string DirectoryText(UINT (*get)(LPSTR, UINT))
{
    char buffer[MAX_PATH + 1] = {};
    const UINT length = get(buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

std::string CurrentDirectoryText()
{
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectory(sizeof buffer, buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// One candidate name of the program, with the default extension and, for a
// bare name, the search through the current, system and Windows directories.
std::string HostFileOfCandidate(const std::string& candidate)
{
    const std::string name = WithDefaultExtension(candidate);
    if (HasDirectory(name)) {
        return ExistingHostFile(name);
    }
    const std::string directories[] = {CurrentDirectoryText(), DirectoryText(GetSystemDirectory),
                                       DirectoryText(GetWindowsDirectory)};
    for (const std::string& directory : directories) {
        if (directory.empty()) {
            continue;
        }
        const bool separated = directory.back() == '\\' || directory.back() == '/';
        std::string host = ExistingHostFile(directory + (separated ? "" : "\\") + name);
        if (!host.empty()) {
            return host;
        }
    }
    return std::string();
}

// Finds the program of a command line (the rule is documented with
// CreateProcess). `rest` receives the text after the program's part.
std::string FindProgram(const std::string& commandLine, std::string& rest)
{
    size_t start = 0;
    while (start < commandLine.size() && IsBlank(commandLine[start])) {
        ++start;
    }
    if (start < commandLine.size() && commandLine[start] == '"') {
        const size_t close = commandLine.find('"', start + 1);
        const size_t end = close == std::string::npos ? commandLine.size() : close;
        rest = close == std::string::npos ? std::string() : commandLine.substr(close + 1);
        return HostFileOfCandidate(commandLine.substr(start + 1, end - start - 1));
    }
    for (size_t i = start; i <= commandLine.size(); ++i) {
        if (i < commandLine.size() && !IsBlank(commandLine[i])) {
            continue;
        }
        // A prefix that ends in a blank (two blanks in a row) names no other file.
        if (i == start || IsBlank(commandLine[i - 1])) {
            continue;
        }
        std::string host = HostFileOfCandidate(commandLine.substr(start, i - start));
        if (!host.empty()) {
            rest = commandLine.substr(i);
            return host;
        }
    }
    return std::string();
}

bool IsElfProgram(const std::string& hostPath, DWORD& error)
{
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = win::detail::ErrorFromErrno(errno);
        return false;
    }
    unsigned char magic[4] = {};
    const ssize_t got = read(fd, magic, sizeof magic);
    close(fd);
    if (got != 4 || std::memcmp(magic, "\x7f" "ELF", 4) != 0) {
        error = ERROR_BAD_EXE_FORMAT;
        return false;
    }
    return true;
}

// A program extracted from a package has no execute bit; it gets one for each reader.
bool MakeExecutable(const std::string& hostPath, DWORD& error)
{
    if (access(hostPath.c_str(), X_OK) == 0) {
        return true;
    }
    if (!win::detail::MayChange(hostPath)) {
        error = ERROR_ACCESS_DENIED;  // a host file outside the machine is run as it is, never changed
        return false;
    }
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0) {
        error = win::detail::ErrorFromErrno(errno);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    mode |= S_IXUSR;
    if (mode & S_IRGRP) {
        mode |= S_IXGRP;
    }
    if (mode & S_IROTH) {
        mode |= S_IXOTH;
    }
    if (chmod(hostPath.c_str(), mode) != 0 || access(hostPath.c_str(), X_OK) != 0) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    return true;
}

bool IsHandedOver(const char* entry)
{
    const auto starts = [entry](const char* name) {
        const size_t n = std::strlen(name);
        return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
    };
    return starts("VELMORIX_MACHINE") || starts(win::CommandLineVariable) ||
           starts(win::CommandLineProgramVariable);
}

// The child's environment: the given block or this process's, with the machine root and the command line.
std::vector<std::string> ChildEnvironment(const char* block, const std::string& commandLine,
                                          const std::string& program)
{
    std::vector<std::string> entries;
    if (block != nullptr) {
        for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
            if (!IsHandedOver(entry)) {
                entries.emplace_back(entry);
            }
        }
    } else {
        std::lock_guard<std::mutex> lock(win::detail::EnvironmentMutex());
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            if (!IsHandedOver(*entry)) {
                entries.emplace_back(*entry);
            }
        }
    }
    entries.push_back("VELMORIX_MACHINE=" + win::MachineRoot());
    entries.push_back(std::string(win::CommandLineVariable) + "=" + commandLine);
    entries.push_back(std::string(win::CommandLineProgramVariable) + "=" + program);
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

DWORD ErrorOfSpawn(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    default:
        return win::detail::ErrorFromErrno(error);
    }
}

}  // namespace

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, void* /*processAttributes*/,
                   void* /*threadAttributes*/, BOOL /*inheritHandles*/, DWORD creationFlags, LPVOID environment,
                   LPCSTR currentDirectory, STARTUPINFO* /*startupInfo*/, PROCESS_INFORMATION* processInformation)
{
    if (processInformation == nullptr || (applicationName == nullptr && commandLine == nullptr)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (creationFlags & CREATE_SUSPENDED) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    const std::string line = commandLine != nullptr ? commandLine : applicationName;
    std::string program;
    std::vector<std::string> words;
    if (applicationName != nullptr) {
        program = ExistingHostFile(applicationName);
        if (program.empty()) {
            DWORD error = 0;
            std::string host;
            return Fail(win::HostPathFromWindows(applicationName, host, error) ? win::detail::MissingError(host)
                                                                               : error);
        }
        // The arguments are the command line after its first token, as the C runtime splits it.
        words = win::SplitCommandLine(line);
        if (!words.empty()) {
            words.erase(words.begin());
        }
    } else {
        std::string rest;
        program = FindProgram(line, rest);
        if (program.empty()) {
            return Fail(ERROR_FILE_NOT_FOUND);
        }
        words = win::SplitCommandLine(rest);
    }
    DWORD error = 0;
    if (!IsElfProgram(program, error) || !MakeExecutable(program, error)) {
        return Fail(error);
    }

    std::string directoryHost;
    if (currentDirectory != nullptr) {
        if (!win::HostPathFromWindows(currentDirectory, directoryHost, error)) {
            return Fail(error);
        }
        struct stat st {};
        if (stat(directoryHost.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return Fail(ERROR_DIRECTORY);
        }
    } else {
        // The platform layer keeps the current directory itself; the child starts in the same one.
        const std::string current = CurrentDirectoryText();
        if (!current.empty() && !win::HostPathFromWindows(current, directoryHost, error)) {
            directoryHost.clear();
        }
    }

    std::vector<std::string> args;
    args.push_back(program);
    for (const std::string& word : words) {
        args.push_back(win::Utf8FromAnsi(word));
    }
    char resolved[PATH_MAX];
    const std::string programReal = realpath(program.c_str(), resolved) != nullptr ? resolved : program;
    std::vector<std::string> env =
        ChildEnvironment(static_cast<const char*>(environment), line, programReal);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    int rc = 0;
    if (!directoryHost.empty()) {
        rc = posix_spawn_file_actions_addchdir_np(&actions, directoryHost.c_str());
    }
    // No handle of this process reaches the child: every descriptor above the standard three is closed.
    if (rc == 0) {
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    posix_spawnattr_t attributes;
    if (rc == 0) {
        rc = posix_spawnattr_init(&attributes);
    }
    if (rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // The child starts with default signal handling and an empty signal mask, as a new process on Windows does.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return Fail(ErrorOfSpawn(rc));
    }

    auto state = std::make_shared<ProcessState>(pid);
    processInformation->hProcess =
        win::RegisterHandle(std::make_shared<ProcessHandle>(win::HandleKind::Process, state));
    processInformation->hThread =
        win::RegisterHandle(std::make_shared<ProcessHandle>(win::HandleKind::Thread, state));
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
    auto object = std::dynamic_pointer_cast<win::WaitableObject>(win::LookUpAnyHandle(handle));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(ms);
}

namespace {

BOOL ExitCodeOf(HANDLE handle, win::HandleKind kind, DWORD* exitCode)
{
    auto object = std::dynamic_pointer_cast<win::WaitableObject>(win::LookUpHandle(handle, kind));
    if (!object) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (exitCode == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

}  // namespace

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    return ExitCodeOf(process, win::HandleKind::Process, exitCode);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    return ExitCodeOf(thread, win::HandleKind::Thread, exitCode);
}

void Sleep(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
