// Test helper: a machine made with velmachine, packages of the demo module, runs of velsetup and veluninstall as a user starts them, and normalised views of what they leave.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vel::test {

// The members of a package: member name -> host file that holds its bytes.
using MemberFiles = std::map<std::string, std::string>;

// One run of a program: its exit code (128 + signal when it was killed), the
// transcript of the scripted user interface and what it wrote to stdout and stderr.
struct ProgramRun {
    int exitCode = -1;
    std::vector<std::string> transcript;
    std::string output;
};

// A machine root under /tmp for the life of the object. Every run uses the
// machine's own environment (TEMP comes from its registry), the time zone UTC,
// and the tools of this build.
class ScenarioMachine {
public:
    ScenarioMachine();
    ~ScenarioMachine();
    ScenarioMachine(const ScenarioMachine&) = delete;
    ScenarioMachine& operator=(const ScenarioMachine&) = delete;

    const std::string& Root() const { return m_root; }
    // A directory beside the machine for the tests' own files.
    const std::string& Scratch() const { return m_base; }
    // The host path of a Windows path on drive C: ("C:\a\b" -> ROOT/drive_c/a/b).
    std::string Host(const std::string& windowsPath) const;

    // Runs a tool of this build with its arguments (each passed as one word);
    // returns its exit code and appends its stdout and stderr to `output`.
    int Tool(const std::string& tool, const std::vector<std::string>& arguments, std::string* output = nullptr) const;
    // velmachine COMMAND ROOT ARGS... and velreg --machine ROOT ARGS...
    int Velmachine(const std::string& command, const std::vector<std::string>& arguments,
                   std::string* output = nullptr) const;
    int Velreg(const std::vector<std::string>& arguments, std::string* output = nullptr) const;
    // The demo machine: a fresh machine, host product ACAD-1 of release R15.0 (current, German)
    // in C:\Program Files\AutoCAD 2000, the core 4 7 0 in C:\Program Files\Velmorix.
    bool MakeDemoMachine(std::string& error) const;

    // The members of build/demo/demo-setup, from the files the build packs into it.
    static MemberFiles DemoMembers();
    // Builds C:\Packages\NAME.exe from velsetup and `members`, every member with the same
    // fixed time stamp (so that nothing shown or installed depends on the checkout's times).
    // Returns the package's Windows path, or "" with `error` set.
    std::string BuildPackage(const std::string& name, const MemberFiles& members, std::string& error);

    // Runs a package from C:\ with the answer file (host path) and the arguments, as
    // `velmachine run-as-host ROOT PROGID -- PACKAGE` when `hostProgId` is not empty.
    ProgramRun Setup(const std::string& packagePath, const std::string& answers, const std::string& arguments = "",
                     const std::string& hostProgId = "") const;
    // The shell command line (for sh -c) of that run, for tests that start it themselves.
    std::string SetupCommand(const std::string& packagePath, const std::string& answers,
                             const std::string& transcript, const std::string& arguments = "") const;
    // Runs veluninstall with the command line "uninstall.exe ARGS" (as the registered command or
    // a user types it), with an answer file (host path) or, when `answers` is empty, none.
    ProgramRun Uninstall(const std::string& arguments, const std::string& answers = "") const;
    // Runs the program file (host path) with exactly that command line, as a program started by
    // another one (the registered uninstall command, for example), with an answer file or none.
    ProgramRun RunProgram(const std::string& program, const std::string& commandLine,
                          const std::string& answers = "") const;
    // The data of a registry value as velreg queries it ("" when it is missing).
    std::string RegistryText(const std::string& key, const std::string& name) const;

    // Every directory and file below C:\ except C:\Packages, one a line in Windows form:
    // directories end with "\", files are followed by "= NAME" when their bytes equal a member of a
    // package built on this machine (the member of the same name first), else by size and checksum;
    // an uninstall script (*.uns) is only named; " read-only" marks a file or directory without write permission.
    std::vector<std::string> Files() const;
    // The whole registry as velreg exports it as text, with the values that hold the time of an
    // installation ("Update_menu", "Installed") masked as TIME.
    std::vector<std::string> Registry() const;
    // Every uninstall script (*.uns) below C:\: a line "== PATH", then its lines (CR LF ends a
    // line, the installation's date and time masked).
    std::vector<std::string> UninstallScripts() const;

    // The transcript lines that are compared: everything except the painting ("draw" lines),
    // with the machine's root masked.
    std::vector<std::string> Normalise(const std::vector<std::string>& transcript) const;

    // Under Wine: every later run's prefix gets `key` (HKEY_LOCAL_MACHINE\..., existing on this
    // machine) locked against writing by its access list before the program starts (velstart
    // --deny-write), the native form of velreg deny-write, which the prefix's registry cannot carry.
    void DenyWriteNatively(const std::string& key) { m_nativeFaults.push_back("--deny-write \"" + key + "\""); }
    // Under Wine: every later run's prefix has the file at Windows path `windowsPath` (existing on
    // this machine) held open, shared for reading only, while the program runs (velstart --hold):
    // a file in use, which the system refuses to write, delete or rename whatever the user's rights.
    void HoldOpenNatively(const std::string& windowsPath) { m_nativeFaults.push_back("--hold \"" + windowsPath + "\""); }

private:
    // A run of the native build under Wine on a prefix seeded from this machine (WinePrefix.h).
    // `program` is the Windows path of the program to start with exactly `commandLine` (empty: the
    // system finds it in the line, as for a registered command), `hostProgId` a host counted as running.
    ProgramRun NativeRun(const std::string& program, const std::string& commandLine, const std::string& answers,
                         const std::string& transcript, const std::string& hostProgId = "") const;

    std::string m_base;
    std::string m_root;
    std::map<std::string, std::string> m_memberByContent;  // bytes -> member name (first built)
    std::map<std::string, std::string> m_memberBytes;      // member name (upper case) -> bytes
    std::vector<std::string> m_nativeFaults;               // velstart's options that make them (*Natively)
};

// Reads a whole file ("" when it cannot be read).
std::string ReadWholeFile(const std::string& path);
// Splits text into lines at LF (a CR before it is dropped).
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace vel::test
