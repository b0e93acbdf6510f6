// The answer file: its syntax errors, its size limits, and runs that do not follow it (unexpected windows, left-over answers).
#include "ScriptUi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ui/script/AnswerFile.h"

// Guards the parser against accepting a bad line, and that the error names the line.
TEST(AnswerFile, MalformedLinesAreRefusedWithTheirNumber)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"dialog 163 clik 1\n", "line 1: unknown action 'clik'"},
        {"# comment\n\ndialog x click 1\n", "line 3: 'dialog' is followed by the template id"},
        {"dialog 1 set 1010 \"open\n", "line 1: a quoted text is not closed"},
        {"box \"x\" MAYBE\n", "line 1: unknown button 'MAYBE'"},
        {"box \"x\"\n", "line 1: a box answer ends with the button"},
        {"dialog 1 click 1 2\n", "line 1: unexpected '2'"},
        {"window 1 click 1\n", "line 1: a line starts with 'dialog' or 'box'"},
        {"dialog 133 after 0 click 2\n", "line 1: 'after' is followed by the number"},
        {"dialog 1 select 1014 Deutsch\n", "line 1: select CONTROL"},
        {"dialog 1 set 1 \"a\\q\"\n", "line 1: unknown escape \\q"},
    };
    for (const Case& c : cases) {
        std::vector<Answer> answers;
        std::string error;
        EXPECT_FALSE(ParseAnswerFile(c.text, answers, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(answers.empty());
    }
}

// Guards the fields of well-formed lines, texts converted from UTF-8 to Windows-1252.
TEST(AnswerFile, WellFormedLinesGiveTheirFields)
{
    std::vector<Answer> a;
    std::string error;
    ASSERT_TRUE(ParseAnswerFile("dialog 163 select 1014 \"W\xC3\xA4hlen\"  # a comment\r\n"
                                "dialog 163 select 1014 #2\n"
                                "dialog 133 after 3 1004 click CANCEL\n"
                                "box text \"abbrechen\" caption \"Anfrage\" YES\n"
                                "dialog 159 set 1010 \"Tab\\there \\\"q\\\" \\xE4\"\n",
                                a, error))
        << error;
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[0].text, "W\xE4hlen");
    EXPECT_EQ(a[0].line, 1);
    EXPECT_EQ(a[1].index, 2);
    EXPECT_EQ(a[2].afterUpdates, 3);
    EXPECT_EQ(a[2].afterControl, 1004);
    EXPECT_EQ(a[2].control, IDCANCEL);
    EXPECT_EQ(*a[3].boxText, "abbrechen");
    EXPECT_EQ(*a[3].boxCaption, "Anfrage");
    EXPECT_EQ(a[3].button, IDYES);
    EXPECT_EQ(a[4].text, "Tab\there \"q\" \xE4");
}

// Guards against a left-over answer passing as success.
TEST(AnswerFile, LeftOverAnswerFailsTheRun)
{
    ScriptUi ui("dialog 1 click OK\n");
    EXPECT_EQ(ui.Backend().Finish(0), kScriptExitMismatch);
    EXPECT_TRUE(ui.Has("error answer left over: line 1: dialog 1 click OK")) << ui.All();
}

using AnswerFileDeathTest = ::testing::Test;

// Guards against a hang on a dialog the answer file does not expect: the run ends at once.
TEST_F(AnswerFileDeathTest, UnexpectedDialogEndsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptUi ui("dialog 163 click OK\n");
            CDialog dialog(Template("Surprise"), 129);
            dialog.DoModal();
        },
        ::testing::ExitedWithCode(kScriptExitMismatch),
        "unexpected dialog 129 \"Surprise\": the next answer is line 1: dialog 163 click OK");
}

// Guards against a message box the answer file does not expect, and against an empty answer file hanging.
TEST_F(AnswerFileDeathTest, UnexpectedBoxAndNoAnswersLeftEndTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptUi ui("dialog 163 click OK\n");
            MessageBox(nullptr, "Hallo", "Info", MB_OK);
        },
        ::testing::ExitedWithCode(kScriptExitMismatch), "unexpected message box \"Info\"");
    EXPECT_EXIT(
        {
            ScriptUi ui("");
            CDialog dialog(Template("Alone"), 7);
            dialog.DoModal();
        },
        ::testing::ExitedWithCode(kScriptExitMismatch), "the answer file has no answer left");
}

// Guards the user's limits: a disabled button cannot be clicked.
TEST_F(AnswerFileDeathTest, ClickOnDisabledButtonEndsTheRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptUi ui("dialog 8 click OK\n");
            DialogTemplate t = Template("Disabled");
            t.items[0].style |= WS_DISABLED;
            CDialog dialog(t, 8);
            dialog.DoModal();
        },
        ::testing::ExitedWithCode(kScriptExitMismatch), "control 8:1 is disabled");
}

namespace {

// Guards the answer file's limits: a directory, a file larger than 1 MiB and
// one that never ends (a device, a pipe that keeps writing) are refused with
// exit 64 and a message naming the file, never read without end.
TEST(AnswerFileLimits, DirectoryLargeAndEndlessFilesAreRefused)
{
    const std::string dir = ::testing::TempDir() + "answers-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    auto open = [](const std::string& path, std::string& error) {
        int exitCode = 0;
        std::unique_ptr<UiBackend> backend = ScriptBackend::Open(path, "", error, exitCode);
        return backend ? 0 : exitCode;
    };
    std::string error;
    EXPECT_EQ(open(dir, error), kScriptExitBadAnswerFile);
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    EXPECT_EQ(open("/dev/zero", error), kScriptExitBadAnswerFile);
    EXPECT_NE(error.find("/dev/zero' is larger than 1 MiB"), std::string::npos) << error;

    const std::string exact = dir + "/exact.txt";
    std::ofstream(exact, std::ios::binary) << std::string(kMaxAnswerFileSize, '\n');
    EXPECT_EQ(open(exact, error), 0) << error;
    const std::string over = dir + "/over.txt";
    std::ofstream(over, std::ios::binary) << std::string(kMaxAnswerFileSize + 1, '\n');
    EXPECT_EQ(open(over, error), kScriptExitBadAnswerFile);
    EXPECT_NE(error.find("over.txt' is larger than 1 MiB"), std::string::npos) << error;

    // A pipe whose writer never stops.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        std::FILE* out = std::fopen(fifo.c_str(), "wb");
        if (!out)
            return;
        const std::string chunk(4096, '\n');
        while (std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size()) {
        }
        std::fclose(out);
    });
    EXPECT_EQ(open(fifo, error), kScriptExitBadAnswerFile);
    EXPECT_NE(error.find("is larger than 1 MiB"), std::string::npos) << error;
    writer.join();
    std::filesystem::remove_all(dir);
}

}  // namespace
