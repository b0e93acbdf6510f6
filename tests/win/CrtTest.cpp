// Tests of the C runtime streams: text mode, fgets, positions, the stream registry and the last error of fopen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/Crt.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "tests/support/TempMachine.h"

namespace {

using vel::test::TempMachine;

std::string ReadAll(const char* path, const char* mode)
{
    crt::FILE* f = crt::fopen(path, mode);
    if (f == nullptr) {
        return "<missing>";
    }
    std::string out;
    char buffer[7];
    size_t n = 0;
    while ((n = crt::fread(buffer, 1, sizeof buffer, f)) > 0) {
        out.append(buffer, n);
    }
    crt::fclose(f);
    return out;
}

// Guards the text-mode translation in both directions, as the Windows C
// runtime does it: LF written as CR LF, CR LF read as LF, a lone CR kept
// (also when it is the last byte of a buffer fill), CTRL+Z as the end of the
// file (a trailing one would otherwise be read as one more script line),
// binary mode untouched.
TEST(CrtStream, TranslatesLineEndsInTextModeOnly)
{
    TempMachine machine;
    crt::FILE* f = crt::fopen("C:\\t.txt", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(crt::fputs("one\ntwo\r\n", f), 0);
    EXPECT_EQ(crt::fprintf(f, "%d\n", 42), 3);
    EXPECT_EQ(crt::fputc('\n', f), '\n');
    ASSERT_EQ(crt::fclose(f), 0);
    EXPECT_EQ(machine.ReadHostFile("t.txt"), "one\r\ntwo\r\r\n42\r\n\r\n");

    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r", "a\rb\r"},
        {"\r\r\n\n", "\r\n\n"},
        {std::string(4095, 'x') + "\r\ny", std::string(4095, 'x') + "\ny"},
        {std::string(4095, 'x') + "\rz", std::string(4095, 'x') + "\rz"},
        {"last\r\n\x1A", "last\n"},
        {"a\x1A" "b\r\n", "a"},
    };
    for (const Case& c : cases) {
        machine.WriteHostFile("r.txt", c.bytes);
        EXPECT_EQ(ReadAll("C:\\r.txt", "r"), c.text);
        EXPECT_EQ(ReadAll("C:\\r.txt", "rt"), c.text);
        EXPECT_EQ(ReadAll("C:\\r.txt", "rb"), c.bytes);
    }
    f = crt::fopen("C:\\b.bin", "wb");
    ASSERT_NE(f, nullptr);
    crt::fputs("x\ny", f);
    crt::fclose(f);
    EXPECT_EQ(machine.ReadHostFile("b.bin"), "x\ny");
}

// Guards fgets as C defines it: at most size-1 characters, the LF kept, a
// long line read in pieces, the last line without LF, NULL at the end.
TEST(CrtStream, FgetsSplitsLinesAsC)
{
    TempMachine machine;
    machine.WriteHostFile("s.scr", "0abc\r\n\r\n1abcdefgh\r\nlast");
    crt::FILE* f = crt::fopen("C:\\s.scr", "r");
    ASSERT_NE(f, nullptr);
    const char* expected[] = {"0abc", "\n", "\n", "1abc", "defg", "h\n", "last"};
    char line[5];
    for (const char* e : expected) {
        ASSERT_EQ(crt::fgets(line, sizeof line, f), line);
        EXPECT_STREQ(line, e);
    }
    EXPECT_EQ(crt::fgets(line, sizeof line, f), nullptr);
    EXPECT_TRUE(crt::feof(f));
    crt::fclose(f);
}

// Guards positions in binary mode and mixing reads and writes on one stream.
TEST(CrtStream, SeeksAndTellsBytePositions)
{
    TempMachine machine;
    crt::FILE* f = crt::fopen("C:\\p.bin", "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(crt::fwrite("0123456789", 1, 10, f), 10u);
    EXPECT_EQ(crt::ftell(f), 10);
    ASSERT_EQ(crt::fseek(f, 2, crt::SEEK_SET_), 0);
    char two[3] = {};
    ASSERT_EQ(crt::fread(two, 1, 2, f), 2u);
    EXPECT_STREQ(two, "23");
    EXPECT_EQ(crt::ftell(f), 4);
    crt::fputs("ab", f);  // overwrites 4 and 5
    EXPECT_EQ(crt::ftell(f), 6);
    ASSERT_EQ(crt::fseek(f, -1, crt::SEEK_END_), 0);
    EXPECT_EQ(crt::fgetc(f), '9');
    EXPECT_EQ(crt::fgetc(f), crt::EOF_);
    EXPECT_EQ(crt::fseek(f, -100, crt::SEEK_CUR_), -1);
    crt::fclose(f);
    EXPECT_EQ(machine.ReadHostFile("p.bin"), "0123ab6789");

    f = crt::fopen("C:\\p.bin", "ab");
    crt::fputs("!", f);
    crt::fclose(f);
    EXPECT_EQ(machine.ReadHostFile("p.bin"), "0123ab6789!");
}

// Guards _fcloseall: it closes every open stream and counts them, and a
// later fclose of one of them returns EOF instead of touching freed memory.
TEST(CrtStream, FcloseallClosesEveryStreamAndLaterFcloseIsHarmless)
{
    TempMachine machine;
    crt::_fcloseall();
    crt::FILE* a = crt::fopen("C:\\a.txt", "w");
    crt::FILE* b = crt::fopen("C:\\b.txt", "w");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    crt::fputs("kept", a);
    EXPECT_EQ(crt::_fcloseall(), 2);
    EXPECT_EQ(machine.ReadHostFile("a.txt"), "kept");
    EXPECT_EQ(crt::fclose(a), crt::EOF_);
    EXPECT_EQ(crt::fclose(nullptr), crt::EOF_);
    EXPECT_EQ(crt::_fcloseall(), 0);
}

// Guards the last error of a failed fopen, as the program reports it.
TEST(CrtStream, FopenFailuresSetTheLastError)
{
    TempMachine machine;
    machine.WriteHostFile("ro.txt", "x");
    ASSERT_TRUE(SetFileAttributes("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    machine.MakeDir("dir");
    struct Case {
        const char* path;
        const char* mode;
        DWORD error;
    } cases[] = {
        {"C:\\missing.txt", "r", ERROR_FILE_NOT_FOUND},
        {"C:\\nodir\\f.txt", "w", ERROR_PATH_NOT_FOUND},
        {"C:\\ro.txt", "w", ERROR_ACCESS_DENIED},
        {"C:\\ro.txt", "a", ERROR_ACCESS_DENIED},
        {"C:\\ro.txt", "r+", ERROR_ACCESS_DENIED},
        {"C:\\dir", "r", ERROR_ACCESS_DENIED},
        {"C:\\bad|name", "w", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(crt::fopen(c.path, c.mode), nullptr) << c.path << " " << c.mode;
        EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.mode;
    }
    EXPECT_EQ(machine.ReadHostFile("ro.txt"), "x");
    crt::FILE* f = crt::fopen("C:\\RO.TXT", "r");
    ASSERT_NE(f, nullptr);
    crt::fclose(f);
}

// Guards the environment and the ASCII comparisons of the runtime.
TEST(CrtStream, EnvironmentAndCaseInsensitiveCompare)
{
    ASSERT_EQ(crt::_putenv("VEL_CRT_TEST=C:\\Temp;D:\\x"), 0);
    ASSERT_NE(crt::getenv("VEL_CRT_TEST"), nullptr);
    EXPECT_STREQ(crt::getenv("vel_crt_test"), "C:\\Temp;D:\\x");
    ASSERT_EQ(crt::_putenv("VEL_CRT_TEST="), 0);
    EXPECT_EQ(crt::getenv("VEL_CRT_TEST"), nullptr);
    EXPECT_EQ(crt::_stricmp("Setup.EXE", "setup.exe"), 0);
    EXPECT_LT(crt::_stricmp("a", "B"), 0);
    EXPECT_EQ(crt::_strnicmp("ACAD-1", "acad-2", 5), 0);
    EXPECT_NE(crt::_strnicmp("ACAD-1", "acad-2", 6), 0);
}

}  // namespace
