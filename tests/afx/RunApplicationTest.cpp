// AfxRunApplication: command line, backend choice, the answer file checked before anything is shown, exit codes.
#include "ScriptUi.h"

#include "platform/ui/UiChooser.h"
#include "platform/ui/gui/GuiRegistration.h"

#include <cstdlib>
#include <fstream>

namespace {

std::string WriteTemp(const std::string& name, const std::string& content)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Runs the application object `App` with the answers, in the death-test child, and exits with its code.
template <class App>
[[noreturn]] void RunInChild(const std::string& answers, std::vector<std::string> args)
{
    const std::string path = WriteTemp("answers.txt", answers);
    setenv("VELMORIX_UI", ("script:" + path).c_str(), 1);
    unsetenv("VELMORIX_TRANSCRIPT");
    App app;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::exit(AfxRunApplication(static_cast<int>(args.size()), argv.data()));
}

// InitInstance shows its command line in a box, then runs a dialog; ExitInstance gives 5.
class BoxApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        std::fprintf(stderr, "args=[%s]\n", m_lpCmdLine);
        CDialog dialog(Template("Main"), 102);
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
    int ExitInstance() override { return 5; }
};

}  // namespace

using RunApplicationDeathTest = ::testing::Test;

// Guards the whole life of a scripted run: the argument text handed to the application, the
// exit code of ExitInstance, a malformed answer file refused (with its line) before
// InitInstance runs, and a left-over answer turning success into failure.
TEST_F(RunApplicationDeathTest, ExitCodesAndCommandLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::string> args = {"/x/Setup Prog.exe", "/t=ACAD-1", "/x"};
    const std::vector<std::string> name = {"setup"};
    EXPECT_EXIT(RunInChild<BoxApp>("dialog 102 click OK\n", args),
                ::testing::ExitedWithCode(5), "args=\\[/t=ACAD-1 /x\\]");
    EXPECT_EXIT(RunInChild<BoxApp>("dialog 102 click OK\ndialog 102 klick OK\n", name),
                ::testing::ExitedWithCode(kScriptExitBadAnswerFile), "line 2: unknown action 'klick'");
    EXPECT_EXIT(RunInChild<BoxApp>("dialog 102 click OK\nbox OK\n", name),
                ::testing::ExitedWithCode(kScriptExitMismatch), "left over, the first is line 2: box OK");
}

// Guards the backend choice: a backend that cannot start (the console without a usable terminal) ends the run with a clear message and exit 2.
TEST_F(RunApplicationDeathTest, UnavailableBackendIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        // The console cannot start without a terminal that places the cursor (none, or TERM=dumb).
        setenv("VELMORIX_UI", "console", 1);
        setenv("TERM", "dumb", 1);
        BoxApp app;
        char name[] = "setup";
        char* argv[] = {name, nullptr};
        std::exit(AfxRunApplication(1, argv));
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(2), "console user interface needs");
}

// Guards the reading of VELMORIX_UI: only "gui", "console" and "script:FILE" name a backend.
// Anything else, a bare "script" or an argument to a backend that takes none included, is
// refused with exit 2; an answer file that cannot be read is the scripted backend's 64.
TEST(UiChooser, OnlyTheBackendsNamesAreTaken)
{
    for (const char* name : {"nonsense", "script", "scripted:x", "gui:x", "console:", "GUI"}) {
        setenv("VELMORIX_UI", name, 1);
        std::string error;
        int exitCode = 0;
        EXPECT_EQ(CreateUiBackendFromEnvironment(error, exitCode), nullptr) << name;
        EXPECT_EQ(exitCode, 2) << name;
        EXPECT_EQ(error.rfind("velmorix: unknown user interface VELMORIX_UI='" + std::string(name) + "' (", 0), 0u)
            << error;
    }
    setenv("VELMORIX_UI", ("script:" + testing::TempDir() + "no-such-answers.txt").c_str(), 1);
    std::string error;
    int exitCode = 0;
    EXPECT_EQ(CreateUiBackendFromEnvironment(error, exitCode), nullptr);
    EXPECT_EQ(exitCode, kScriptExitBadAnswerFile) << error;
    unsetenv("VELMORIX_UI");
}

// Guards the hint for a backend the build lacks: it names the backends the build has (it said
// only "use VELMORIX_UI=script:ANSWERFILE", where the GUI and the console were there).
TEST(UiChooser, AMissingBackendNamesThoseOfTheBuild)
{
#ifdef _WIN32
    const char* missing = "gui";
    const std::string has = "it has win32 or script:ANSWERFILE";
#else
    const char* missing = "win32";
    const std::string has = "it has gui, console or script:ANSWERFILE";
#endif
    setenv("VELMORIX_UI", missing, 1);
    std::string error;
    int exitCode = 0;
    EXPECT_EQ(CreateUiBackendFromEnvironment(error, exitCode), nullptr);
    EXPECT_EQ(exitCode, 2);
    EXPECT_EQ(error, "velmorix: the '" + std::string(missing) + "' user interface is not available in this build; " + has);
    unsetenv("VELMORIX_UI");
}

// Guards the default choice: the GUI only when DISPLAY names an X server that
// answers; a display nobody serves (or a malformed one) means the console.
TEST_F(RunApplicationDeathTest, DefaultIsTheConsoleWithoutAnAnsweringDisplay)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_FALSE(DisplayAnswers(":64999"));
    EXPECT_FALSE(DisplayAnswers("nonsense"));
    EXPECT_FALSE(DisplayAnswers(""));
    auto run = [] {
        unsetenv("VELMORIX_UI");
        setenv("DISPLAY", ":64999", 1);
        setenv("TERM", "dumb", 1);  // the console then says why it cannot start
        BoxApp app;
        char name[] = "setup";
        char* argv[] = {name, nullptr};
        std::exit(AfxRunApplication(1, argv));
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(2), "console user interface needs");
}
