// The uninstaller on the console: a user's removal answered with keys on its controlling terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleSession.h"
#include "VtScreen.h"
#include "tests/uninstall/UninstallFixture.h"

namespace {

class ConsoleUninstall : public vel::test::UninstallFixture {};

// Reads what the program writes to the terminal into `raw` and `screen` until `done` holds of the
// screen, the program has closed the terminal, or 20 seconds have gone.
bool ReadUntil(int master, std::string& raw, VtScreen& screen, const std::function<bool(const VtScreen&)>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[4096];
    while (!done(screen) && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        raw.append(buffer, static_cast<size_t>(n));
        screen.Feed(std::string(buffer, static_cast<size_t>(n)));
    }
    return done(screen);
}

// Guards the screen of a user's removal: its progress lines went to standard output, the very
// terminal the console interface had taken, and ran as a staircase across the boxes. They come
// after the interface has given the terminal back (the full screen left), every one of them.
TEST_F(ConsoleUninstall, ProgressWaitsUntilTheTerminalIsGivenBack)
{
    machine.WriteHostFile("a.txt", "a");
    machine.WriteHostFile("b.txt", "b");
    machine.MakeDir("Mod");
    machine.WriteHostFile("Mod/mod.uns", vel::test::ScriptText({"0 0@C:\\a.txt", "0 0@C:\\b.txt"}));

    char resolved[PATH_MAX];
    const std::string program =
        realpath((std::string(VEL_BIN_DIR) + "/veluninstall").c_str(), resolved) ? resolved : "";
    ASSERT_FALSE(program.empty());
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "VELMORIX_", 9) != 0 && std::strncmp(*e, "TERM=", 5) != 0 &&
            std::strncmp(*e, "LC_ALL=", 7) != 0)
            env.emplace_back(*e);
    }
    env.push_back("VELMORIX_MACHINE=" + machine.Root());
    env.push_back(std::string(win::CommandLineVariable) + "=" + win::WindowsPathFromHost(program) +
                  " C:\\Mod\\mod.uns");
    env.push_back(std::string(win::CommandLineProgramVariable) + "=" + program);
    env.push_back("VELMORIX_UI=console");
    env.push_back("TERM=xterm");
    env.push_back("LC_ALL=C.UTF-8");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string argv0 = program;
    char* argv[] = {argv0.data(), nullptr};

    int master = -1;
    int slave = -1;
    ASSERT_TRUE(ConsoleSession::OpenPty(80, 24, master, slave));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The terminal is the program's controlling one and its standard input, output and error.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    close(slave);

    std::string raw;
    VtScreen screen(80, 24);
    EXPECT_TRUE(ReadUntil(master, raw, screen, [](const VtScreen& s) { return s.Contains("entfernen?"); }))
        << screen.Text();
    ASSERT_EQ(write(master, "\r", 1), 1);  // Enter: the default button, Yes
    const auto closingBox = [](const VtScreen& s) { return s.Contains("Das Modul ") || s.Contains("The module "); };
    EXPECT_TRUE(ReadUntil(master, raw, screen, closingBox)) << screen.Text();
    EXPECT_FALSE(screen.Contains("removed file")) << screen.Text();
    ASSERT_EQ(write(master, "\r", 1), 1);
    ReadUntil(master, raw, screen, [](const VtScreen&) { return false; });  // until the program closes the terminal
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << raw;
    EXPECT_FALSE(machine.HostExists("a.txt"));

    // Leaving the full screen is the last thing the interface does with the terminal.
    const size_t givenBack = raw.rfind("\x1b[?1049l");
    ASSERT_NE(givenBack, std::string::npos) << raw;
    EXPECT_EQ(raw.substr(0, givenBack).find("removed file"), std::string::npos) << raw;
    const std::string after = raw.substr(givenBack);
    for (const char* line : {"removed file C:\\a.txt", "removed file C:\\b.txt", "Done."})
        EXPECT_NE(after.find(line), std::string::npos) << line << " in " << after;
}

}  // namespace
