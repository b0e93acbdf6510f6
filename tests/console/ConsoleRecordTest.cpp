// The console run recorded: keys typed on a pseudo-terminal into the demo package, its answer file replayed by the scripted backend to the same end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/console/ConsoleSession.h"
#include "tests/support/RecordReplay.h"

namespace {

using vel::test::DemoMachine;
using vel::test::FileLines;
using vel::test::ShellWord;

// Guards VELMORIX_RECORD and VELMORIX_TRANSCRIPT with the console: the program runs on a terminal
// of its own (a pseudo-terminal, as in a terminal window), a user types through the demo's first
// installation (a list entry chosen by its number, a cancel question answered No, two names
// typed); the answer file it leaves, replayed unattended on a fresh machine, ends the same way
// with the same transcript (the painting, timers and window sizes aside).
TEST(ConsoleRecord, ARecordedRunReplaysToTheSameEnd)
{
    DemoMachine machine;
    ASSERT_TRUE(machine.Ready());
    int master = -1;
    int slave = -1;
    ASSERT_TRUE(ConsoleSession::OpenPty(100, 30, master, slave));
    const std::string record = machine.Base() + "/recorded.txt";
    const std::string transcript = machine.Base() + "/console-transcript.txt";
    const std::string command = machine.Environment() + "TERM=xterm LANG=C.UTF-8 LC_ALL=C.UTF-8 VELMORIX_UI=console "
                                "VELMORIX_RECORD=" + ShellWord(record) + " VELMORIX_TRANSCRIPT=" +
                                ShellWord(transcript) + " ./setup.exe";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        if (slave > 2)
            close(slave);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    // What the program draws is read away, so that it never waits for the terminal.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buffer[4096];
        while (!done) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && read(master, buffer, sizeof buffer) <= 0)
                break;
        }
    });
    auto send = [&](const std::string& keys) { EXPECT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size())); };
    bool askedToCancel = false;
    const int exitCode = vel::test::ActOnEachPage(pid, transcript, [&](int dialog) {
        if (dialog == 129 && !askedToCancel) {  // the welcome page: Escape, No to the cancel question, Next
            askedToCancel = true;
            send("\x1b");
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            send("\t");
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            send("\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            send("\r");
        } else if (dialog == 159) {  // the user page: both names, then Next
            send("Firma");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            send("\t");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            send("Benutzer");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            send("\r");
        } else if (dialog == 163) {  // the language page: entry 2 of the list (English), then Next
            // The first page's form takes keys once the terminal is set up.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            send("2");
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            send("\r");
        } else if (dialog != 133 && dialog != 102) {  // a page: Enter (progress and background run alone)
            send("\r");
        }
    });
    done = true;
    reader.join();
    close(master);
    ASSERT_EQ(exitCode, 0);

    const std::vector<std::string> answers = FileLines(record);
    ASSERT_FALSE(answers.empty());
    std::string all;
    for (const std::string& line : answers)
        all += line + "\n";
    // A list entry by its text, so that a list in another order on another machine gives the same choice.
    EXPECT_NE(std::find(answers.begin(), answers.end(), "dialog 163 select 1014 \"English\""), answers.end()) << all;
    EXPECT_NE(std::find(answers.begin(), answers.end(), "# 159 \"User information\""), answers.end());
    // A box by the button that ended it, after a comment naming it.
    const auto escape = std::find(answers.begin(), answers.end(), "dialog 129 escape");
    ASSERT_NE(escape, answers.end()) << all;
    ASSERT_LT(escape + 2, answers.end()) << all;
    EXPECT_EQ(escape[1].rfind("# message box ", 0), 0u) << all;
    EXPECT_EQ(escape[2].rfind("box \"", 0), 0u) << all;
    EXPECT_EQ(escape[2].substr(escape[2].size() - 3), " NO") << all;
    EXPECT_NE(std::find(answers.begin(), answers.end(), "dialog 159 set 1011 \"Benutzer\""), answers.end());

    std::vector<std::string> replayed;
    EXPECT_EQ(vel::test::Replay(record, replayed), 0);
    const std::vector<std::string> recorded = FileLines(transcript);
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded.back(), "exit 0");
    EXPECT_EQ(vel::test::Comparable(recorded), vel::test::Comparable(replayed));
}

}  // namespace
