// Test helpers for the application shell: a temporary machine with TEMP, packages built with velpack, and runs of velsetup.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempMachine.h"

namespace vel::test {

// Runs a shell command line; returns its exit status (-1 when it did not exit normally).
inline int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Builds a package at host path `out` from a stub file and members given by name and content.
inline void BuildPackage(const std::string& stub, const std::string& out,
                         const std::map<std::string, std::string>& members)
{
    const std::string dir = out + ".members";
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : members) {
        std::ofstream file(dir + "/" + name, std::ios::binary);
        file << bytes;
    }
    const std::string command = std::string(VEL_BIN_DIR) + "/velpack build --stub " + Quote(stub) + " --out " +
                                Quote(out) + " " + Quote(dir);
    ASSERT_EQ(RunCommand(command), 0) << command;
    std::filesystem::remove_all(dir);
}

inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One run of the velsetup executable as a package on a temporary machine,
// with an answer file, returning its exit code and transcript.
struct SetupRun {
    int exitCode = -1;
    std::vector<std::string> transcript;

    bool Has(const std::string& line) const
    {
        for (const std::string& l : transcript)
            if (l == line)
                return true;
        return false;
    }
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : transcript)
            if (l.compare(0, prefix.size(), prefix) == 0)
                out.push_back(l);
        return out;
    }
    std::string All() const
    {
        std::string out;
        for (const std::string& l : transcript)
            out += l + "\n";
        return out;
    }
};

// Builds "C:\setup.exe" on `machine` from velsetup and `members`, runs it from C:\ with
// TEMP=C:\Temp, the given answers, screen and arguments.
inline SetupRun RunSetup(const TempMachine& machine, const std::map<std::string, std::string>& members,
                         const std::string& answers, const std::string& arguments = "",
                         const std::string& screen = "1024x768")
{
    machine.MakeDir("Temp");
    const std::string package = machine.Host("setup.exe");
    BuildPackage(std::string(VEL_BIN_DIR) + "/velsetup", package, members);
    const std::string answerFile = machine.Root() + "/answers.txt";
    const std::string transcript = machine.Root() + "/transcript.txt";
    std::ofstream(answerFile) << answers;
    const std::string command = "cd " + Quote(machine.DriveC()) + " && env VELMORIX_MACHINE=" + Quote(machine.Root()) +
                                " TEMP='C:\\Temp' VELMORIX_UI=script:" + Quote(answerFile) +
                                " VELMORIX_TRANSCRIPT=" + Quote(transcript) + " VELMORIX_SCREEN=" + screen +
                                " ./setup.exe " + arguments + " >/dev/null 2>&1";
    SetupRun run;
    run.exitCode = RunCommand(command);
    run.transcript = ReadLines(transcript);
    return run;
}

}  // namespace vel::test
