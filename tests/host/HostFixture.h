// Test helpers of the host checks: a temporary machine with hosts and cores added as velmachine adds them, and tool runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

#include "src/registry/RegLastError.h"
#include "tests/support/TempMachine.h"
#include "tools/velmachine/MachineSetup.h"

namespace vel::test {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

// Runs a shell command line, collecting its output and exit code.
inline ToolRun RunTool(const std::string& command)
{
    ToolRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { RegLastError = 0; }

    // A host product of release R15.0 (unless given) with every value the selection page needs.
    void AddHost(const std::string& id, const std::string& product, std::optional<std::string> language = "English",
                 bool current = false, const std::string& release = "R15.0",
                 std::optional<std::string> releaseValue = "15.0")
    {
        velmachine::HostSpec host;
        host.release = release;
        host.id = id;
        host.location = "C:\\Hosts\\" + id;
        host.product = product;
        host.language = std::move(language);
        host.releaseValue = std::move(releaseValue);
        host.current = current;
        std::string error;
        ASSERT_TRUE(velmachine::AddHost(host, error)) << error;
    }
    void AddCore(const std::string& id, const std::string& version, const std::string& release = "R15.0",
                 const std::string& location = "C:\\Velmorix")
    {
        std::string error;
        ASSERT_TRUE(velmachine::AddCore({release, id, location, version}, error)) << error;
    }

    std::string Velmachine(const std::string& arguments) const
    {
        return std::string(VEL_BIN_DIR) + "/velmachine " + arguments;
    }

    TempMachine machine;
};

}  // namespace vel::test
