// Test helper: runs of the native Win32 build under Wine on a 32-bit prefix that mirrors a scenario machine.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vel::test {

// The native build whose programs the scenarios run under Wine: VELMORIX_SCENARIO_NATIVE names
// its build directory (build-win32); empty when the scenarios run the Linux build.
std::string NativeBuildDir();

// One Wine prefix for one program run, made from the build's template prefix (made once per
// build directory with wineboot, then copied with hard links; its registry files are copied, not
// linked, as Wine rewrites them). The simulated machine stays the record of the scenario: before
// the run its drive C: and its registry are copied into the prefix (the registry through
// `regedit /S` of its export), and afterwards what the run changed in the prefix is carried back
// (files made, changed or removed below C:\; keys and values below the subtrees the program
// family writes), so that every check of the scenario reads the simulated machine as before.
// The machine is carried back as it is after the system's next start: a file the system deletes
// then (the uninstaller's own file, which Windows cannot delete while it runs) is left out.
class WinePrefix {
public:
    // `machineRoot` is the simulated machine, `scratch` a directory for the prefix and its files.
    WinePrefix(const std::string& machineRoot, const std::string& scratch);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // Makes the prefix and copies the machine into it; false with `error` set.
    bool Seed(std::string& error);
    // Runs `program` (a Windows path) with the command line `arguments` from C:\ under Wine, with
    // the extra environment `environment` (NAME=value, shell-quoted by the caller); its exit code,
    // its stdout and stderr in `output`.
    int Run(const std::string& program, const std::string& arguments, const std::string& environment,
            std::string& output);
    // The shell command line of such a run, for tests that start and kill it themselves: the shell
    // becomes the program (exec), so that its process id is the Windows program's.
    std::string Command(const std::string& program, const std::string& arguments,
                        const std::string& environment) const;
    // Carries the run's changes back to the machine; false with `error` set.
    bool CarryBack(std::string& error);

    // The host path of Windows path `windowsPath` (drive C:) inside the prefix.
    std::string Host(const std::string& windowsPath) const;

private:
    struct Entry {
        bool directory = false;
        unsigned long long size = 0;
        long long modified = 0;
        unsigned long long inode = 0;
    };
    // Every entry below the prefix's drive_c by its lower-case relative path.
    std::map<std::string, Entry> Manifest() const;
    std::set<std::string> PendingDeletions() const;
    std::string WineCommand(const std::string& what) const;
    // The exports of CarriedSubtrees (one .reg text each; empty for a subtree that is missing).
    std::vector<std::string> ExportSubtrees(const std::string& name) const;

    std::string m_machine;
    std::string m_dir;
    std::string m_prefix;
    std::map<std::string, Entry> m_seeded;
    std::vector<std::string> m_seededRegistry;
    bool m_started = false;
};

// The subtrees of the registry that the setup and the uninstaller write, carried back after a run.
const std::vector<std::string>& CarriedSubtrees();

// Registry export text with the values of every key sorted by name: Wine keeps a key's values
// in the order of their names where Windows and the simulated machine keep them as first written.
std::vector<std::string> SortedValues(const std::vector<std::string>& registryLines);

}  // namespace vel::test
