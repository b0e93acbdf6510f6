// Test helper: a machine, uninstall scripts written as the setup writes them, registry helpers, and veluninstall runs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Machine.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinReg.h"
#include "tests/support/TempMachine.h"

// Runs the uninstaller as a child process on a temporary machine and gathers its exit code and
// output for the tests to check. A test lays out files and registry entries, builds a script with
// ScriptText, starts a run and then looks at what is left. Start sends the child's output to files
// named by slot, and Finish waits for the child before reading them, so each Start needs a Finish
// with the same slot. Test and child share the machine's root directory, which the child learns
// from its environment.
extern char** environ;

namespace vel::test {

// The module key and its twin in the core's shared registry, as Module.ver gives them.
constexpr const char* ModuleKey = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\Modules\\DemoMod";
constexpr const char* ModuleSharedKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\Modules\\DemoMod";
constexpr const char* SharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// An uninstall script byte for byte as the setup writes it (text mode: CR LF), with `records` after the header.
inline std::string ScriptText(const std::vector<std::string>& records, const std::string& moduleName = "Demo Mod")
{
    std::string text = ";Velmorix Uninstall Script File\r\n@1 0 0\r\n; copied from Uninstal.txt\r\n";
    // The last ";" has no line end, so it joins the next piece into one line that starts with
    // ";;".
    text += ";\r\n; Installation started 5.3.2002 at 9:7:1\r\n;";
    text += "; Application name (code 3)\r\n3@" + moduleName + "\r\n";
    text += "; Version - must be same as in the registry (code 4)\r\n4@1 0 3 Win32 R15.0\r\n";
    text += "; Location in the registry (code 5)\r\n5@" + std::string(ModuleKey) + "\r\n";
    text += "; Location in the shared registry (code 8)\r\n8@" + std::string(ModuleSharedKey) + "\r\n;\r\n";
    // The line end comes before each record, not after it, so the last record ends with the file
    // and has no CR LF.
    for (const std::string& record : records)
        text += "\r\n" + record;
    return text;
}

// An exitCode of -1 means that the run did not start or did not exit normally.
struct UninstallRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// GoogleTest builds a new fixture object for each test, so no test sees the machine member of
// another.
class UninstallFixture : public ::testing::Test {
protected:
    // Runs build/bin/veluninstall as CreateProcess starts it: its own Windows path, a blank and
    // `arguments` as the exact command line. `environment` entries are added ("NAME=value").
    // `hostDirectory`, when given, is the host directory it starts in.
    UninstallRun Uninstall(const std::string& arguments, const std::vector<std::string>& environment = {},
                           const std::string& hostDirectory = "")
    {
        return Finish(Start(arguments, environment, hostDirectory, 0), 0);
    }

    // The same in two steps, for runs side by side; `slot` keeps their outputs apart. -1 when it cannot start.
    pid_t Start(const std::string& arguments, const std::vector<std::string>& environment,
                const std::string& hostDirectory, int slot)
    {
        char resolved[PATH_MAX];
        const std::string program = realpath((std::string(VEL_BIN_DIR) + "/veluninstall").c_str(), resolved)
                                        ? resolved
                                        : "";
        const std::string line = win::WindowsPathFromHost(program) + " " + arguments;
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            // Inherited settings with this prefix (9 characters) are dropped, so the shell that
            // runs the tests cannot influence the child.
            if (std::strncmp(*e, "VELMORIX_", 9) != 0)
                env.emplace_back(*e);
        }
        env.push_back("VELMORIX_MACHINE=" + machine.Root());
        env.push_back(std::string(win::CommandLineVariable) + "=" + line);
        env.push_back(std::string(win::CommandLineProgramVariable) + "=" + program);
        env.insert(env.end(), environment.begin(), environment.end());
        // These pointers lead into the strings of `env`, which must not grow or change from here
        // until the spawn.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string argv0 = program;
        // Only the program name goes into argv; the arguments travel in the command line variable,
        // which keeps their blanks and quotes as written.
        char* argv[] = {argv0.data(), nullptr};

        const std::string outPath = OutputPath(slot, "out");
        const std::string errPath = OutputPath(slot, "err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The directory changes in the child only; the test process keeps its own.
        if (!hostDirectory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, hostDirectory.c_str());
        pid_t pid = 0;
        // posix_spawn returns the error number itself, so 0 is the only success.
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    UninstallRun Finish(pid_t pid, int slot)
    {
        UninstallRun run;
        // A pid of -1 must not reach waitpid, where it would mean any child and could collect a
        // parallel run.
        if (pid < 0)
            return run;
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and gives -1, which no normal exit (0 to 255)
        // can give.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = Slurp(OutputPath(slot, "out"));
        run.err = Slurp(OutputPath(slot, "err"));
        return run;
    }

    std::string OutputPath(int slot, const char* kind) const
    {
        return machine.Root() + "/uninstall" + std::to_string(slot) + "." + kind;
    }

    static std::string Slurp(const std::string& hostPath)
    {
        // Binary mode keeps the bytes as written; a file that cannot be opened gives an empty
        // string.
        std::ifstream in(hostPath, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static size_t Lines(const std::string& text)
    {
        // Counts line ends, so text after the last one is not counted: "a\nb" gives 1.
        size_t n = 0;
        for (char c : text)
            n += c == '\n';
        return n;
    }

    // Registry helpers on HKEY_LOCAL_MACHINE; `key` is the subkey path.
    static void SetDword(const std::string& key, const std::string& name, DWORD value)
    {
        HKEY h = nullptr;
        // ASSERT_EQ leaves only this helper on failure; the calling test goes on.
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  0L);
        ASSERT_EQ(RegSetValueEx(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), 0L);
        RegCloseKey(h);
    }
    static void SetString(const std::string& key, const std::string& name, const std::string& value)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  0L);
        // The size includes the closing NUL, as REG_SZ data should: "x" is stored as 2 bytes.
        ASSERT_EQ(RegSetValueEx(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(value.size() + 1)),
                  0L);
        RegCloseKey(h);
    }
    static void MakeKey(const std::string& key)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  0L);
        RegCloseKey(h);
    }
    static bool KeyExists(const std::string& key)
    {
        HKEY h = nullptr;
        // Any failure to open counts as absent, not just a missing key.
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != 0)
            return false;
        RegCloseKey(h);
        return true;
    }
    static bool ValueExists(const std::string& key, const std::string& name)
    {
        HKEY h = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != 0)
            return false;
        // With no buffers passed, this asks only whether the value exists; an empty name means the
        // key's default value.
        const LONG status = RegQueryValueEx(h, name.c_str(), nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(h);
        return status == 0;
    }
    static std::optional<DWORD> Dword(const std::string& key, const std::string& name)
    {
        HKEY h = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != 0)
            return std::nullopt;
        DWORD value = 0;
        DWORD size = sizeof value;
        // The type is not checked. Data longer than 4 bytes fails the query and gives nullopt,
        // just like a missing value.
        const LONG status =
            RegQueryValueEx(h, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(h);
        if (status != 0)
            return std::nullopt;
        return value;
    }

    TempMachine machine;
};

}  // namespace vel::test
