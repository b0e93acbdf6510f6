// The GUI run recorded: real X input (xdotool) on the demo package, its answer file replayed by the scripted backend to the same end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/RecordReplay.h"

namespace {

using vel::test::DemoMachine;
using vel::test::FileLines;
using vel::test::ShellWord;

void Xdotool(const std::string& arguments)
{
    EXPECT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
}

// Guards VELMORIX_RECORD and VELMORIX_TRANSCRIPT with the GUI: a user clicks (here: keys) through
// the demo's first installation; the run leaves a transcript like a scripted run's and an answer
// file with a comment naming each page, and that file replayed unattended on a fresh machine ends
// the same way with the same transcript (the painting, timers and window sizes aside).
TEST(GuiRecord, ARecordedRunReplaysToTheSameEnd)
{
    if (std::getenv("DISPLAY") == nullptr || std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs an X display and xdotool";
    DemoMachine machine;
    ASSERT_TRUE(machine.Ready());
    const std::string record = machine.Base() + "/recorded.txt";
    const std::string transcript = machine.Base() + "/gui-transcript.txt";
    const std::string command = machine.Environment() + "VELMORIX_UI=gui VELMORIX_RECORD=" + ShellWord(record) +
                                " VELMORIX_TRANSCRIPT=" + ShellWord(transcript) + " ./setup.exe >/dev/null 2>&1";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const int exitCode = vel::test::ActOnEachPage(pid, transcript, [](int dialog) {
        if (dialog == 159) {  // the user page: both names, then Next
            Xdotool("type --delay 20 Firma");
            Xdotool("key Tab");
            Xdotool("type --delay 20 Benutzer");
            Xdotool("key Return");
        } else if (dialog != 133 && dialog != 102) {  // a page: Enter (progress and background run alone)
            Xdotool("key Return");
        }
    });
    ASSERT_EQ(exitCode, 0);

    const std::vector<std::string> answers = FileLines(record);
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers[0].rfind("# ", 0), 0u);
    bool namesTheUserPage = false;
    for (const std::string& line : answers)
        namesTheUserPage = namesTheUserPage || line == "# 159 \"Informationen über den Benutzer\"";
    EXPECT_TRUE(namesTheUserPage);
    EXPECT_NE(std::find(answers.begin(), answers.end(), "dialog 159 set 1010 \"Firma\""), answers.end());

    std::vector<std::string> replayed;
    EXPECT_EQ(vel::test::Replay(record, replayed), 0);
    const std::vector<std::string> recorded = FileLines(transcript);
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded.back(), "exit 0");
    EXPECT_EQ(vel::test::Comparable(recorded), vel::test::Comparable(replayed));
}

}  // namespace
