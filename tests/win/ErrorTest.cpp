// Tests of the last-error word, the system message texts and the command line.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/Machine.h"
#include "platform/win/WinError.h"
#include "tests/support/TempMachine.h"

namespace {

std::string SystemText(DWORD code)
{
    char* text = nullptr;
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
                            LANG_NEUTRAL_DEFAULT, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (n == 0) {
        return "<none>";
    }
    std::string out(text, n);
    LocalFree(text);
    return out;
}

// Guards the texts the error box shows as its reason line: the system's own
// English words, each ending in CR LF.
TEST(WinError, FormatMessageGivesSystemTextsWithCrLf)
{
    struct Case {
        DWORD code;
        const char* text;
    } cases[] = {
        {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
        {ERROR_DIR_NOT_EMPTY, "The directory is not empty.\r\n"},
        {ERROR_CANTOPEN, "The configuration registry key could not be opened.\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemText(c.code), c.text) << c.code;
    }
}

// Guards the failures: an unknown code gives 0 with ERROR_MR_MID_NOT_FOUND,
// a caller's buffer that is too small is never overrun.
TEST(WinError, FormatMessageFailsCleanly)
{
    SetLastError(0);
    EXPECT_EQ(SystemText(0xDEAD), "<none>");
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

    char small[19];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, 19, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[0], '#');
    char exact[20];
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, exact, 20, nullptr), 19u);
    EXPECT_STREQ(exact, "Access is denied.\r\n");
}

// Guards that the last error belongs to the thread that set it.
TEST(WinError, LastErrorIsPerThreadThreaded)
{
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seen = 1;
    std::thread other([&seen] {
        seen = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    });
    other.join();
    EXPECT_EQ(seen, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Guards the command line: the program as a Windows path, quoted when it has
// blanks, then the arguments, quoted when they have blanks.
TEST(WinError, CommandLineFromArgs)
{
    vel::test::TempMachine machine;
    std::string exe = machine.Host("My Setup/setup.exe");
    char* argv[] = {exe.data(), const_cast<char*>("/t=ACAD-1"), const_cast<char*>("two words")};
    win::SetCommandLineFromArgs(3, argv);
    EXPECT_STREQ(GetCommandLine(), "\"C:\\My Setup\\setup.exe\" /t=ACAD-1 \"two words\"");
    std::string plain = "/usr/bin/setup";
    char* argv2[] = {plain.data()};
    win::SetCommandLineFromArgs(1, argv2);
    EXPECT_STREQ(GetCommandLine(), "Z:\\usr\\bin\\setup");
    win::SetCommandLine("C:\\x.exe /t=");
    EXPECT_STREQ(GetCommandLine(), "C:\\x.exe /t=");
}

}  // namespace

namespace {

// Guards that every status code declared for the layer has its system text,
// so that a code added later without a text is caught.
TEST(WinError, EveryDeclaredCodeHasAText)
{
    std::ifstream header(VEL_SOURCE_DIR "/platform/win/WinTypes.h");
    std::string line;
    int seen = 0;
    while (std::getline(header, line)) {
        const std::string prefix = "constexpr DWORD ERROR_";
        size_t equals = line.find(" = ");
        if (line.rfind(prefix, 0) != 0 || equals == std::string::npos) {
            continue;
        }
        ++seen;
        std::string name = line.substr(16, equals - 16);
        std::string text = SystemText(static_cast<DWORD>(std::stoul(line.substr(equals + 3))));
        EXPECT_NE(text, "<none>") << name;
        EXPECT_EQ(text.substr(text.size() - 3), ".\r\n") << name;
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
