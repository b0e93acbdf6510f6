// Tests of the workspace directory: where it is made, how it is numbered and what its removal leaves.
#include "src/Workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "src/ErrorState.h"
#include "src/wizard/InstallContext.h"
#include "tests/support/TempMachine.h"

namespace {

// Sets or unsets TEMP and TMP for one test and puts the old values back.
class Environment {
public:
    Environment(std::optional<std::string> temp, std::optional<std::string> tmp)
        : m_temp(Get("TEMP")), m_tmp(Get("TMP"))
    {
        Set("TEMP", temp);
        Set("TMP", tmp);
    }
    ~Environment()
    {
        Set("TEMP", m_temp);
        Set("TMP", m_tmp);
    }

private:
    static std::optional<std::string> Get(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Set(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> m_temp, m_tmp;
};

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WorkDir.Empty();
        ClearError();
        machine.MakeDir("Temp");
        machine.MakeDir("Other");
    }
    vel::test::TempMachine machine;
};

// Guards where the workspace lands for each shape of TEMP/TMP, including the
// fallbacks to C:\ and to the root of the current drive, and that WorkDir is
// then the full path in the system's spelling, so that the removal (which
// deletes only what it can identify for sure) takes every workspace away with
// the members in it, however TEMP is written.
TEST_F(WorkspaceTest, PlaceFollowsTempAndTmp)
{
    struct Case {
        const char* what;
        std::optional<std::string> temp, tmp;
        const char* expected;
    } cases[] = {
        {"plain TEMP", "C:\\Temp", std::nullopt, "C:\\Temp\\TAVO_0"},
        {"first of a list", "C:\\Temp;D:\\Other", std::nullopt, "C:\\Temp\\TAVO_0"},
        {"trailing backslash", "C:\\Temp\\", std::nullopt, "C:\\Temp\\TAVO_0"},
        {"trailing slash", "C:/Other/", std::nullopt, "C:\\Other\\TAVO_0"},
        {"slashes", "C:/Temp", std::nullopt, "C:\\Temp\\TAVO_0"},
        {"relative", "Temp", std::nullopt, "C:\\Temp\\TAVO_0"},
        {"without drive", "\\Other", std::nullopt, "C:\\Other\\TAVO_0"},
        {"trailing dot", "C:\\Temp\\.", std::nullopt, "C:\\Temp\\TAVO_0"},
        {"lower case", "c:\\temp", std::nullopt, "C:\\temp\\TAVO_0"},
        {"TMP only", std::nullopt, "C:\\Other", "C:\\Other\\TAVO_0"},
        {"TEMP wins over TMP", "C:\\Temp", "C:\\Other", "C:\\Temp\\TAVO_0"},
        {"neither", std::nullopt, std::nullopt, "C:\\TAVO_0"},
        {"empty TEMP: root of the current drive", "", std::nullopt, "C:\\TAVO_0"},
        {"TEMP starting with ';'", ";C:\\Temp", std::nullopt, "C:\\TAVO_0"},
    };
    ASSERT_TRUE(SetCurrentDirectory("C:\\"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment env(c.temp, c.tmp);
        ASSERT_EQ(CreateWorkspace(), 0);
        EXPECT_STREQ(WorkDir, c.expected);
        EXPECT_NE(GetFileAttributes(WorkDir) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        const std::string member = std::string(WorkDir) + "\\Copy.scr";
        crt::FILE* file = crt::fopen(member.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        crt::fclose(file);
        DeleteWorkspace();
        EXPECT_EQ(GetFileAttributes(c.expected), INVALID_FILE_ATTRIBUTES);
        RemoveDirectory(c.expected);
    }
}

// Guards the numbering: an existing directory or file of the name moves on to the next number.
TEST_F(WorkspaceTest, TakesFirstFreeNumber)
{
    Environment env("C:\\Temp", std::nullopt);
    machine.MakeDir("Temp/TAVO_0");
    machine.WriteHostFile("Temp/TAVO_1", "not a directory");
    ASSERT_EQ(CreateWorkspace(), 0);
    EXPECT_STREQ(WorkDir, "C:\\Temp\\TAVO_2");
}

// Guards the fallback when TEMP names a directory that does not exist.
TEST_F(WorkspaceTest, MissingTempFallsBackToDriveRoot)
{
    Environment env("C:\\NoSuchDir", std::nullopt);
    ASSERT_EQ(CreateWorkspace(), 0);
    EXPECT_STREQ(WorkDir, "C:\\TAVO_0");
}

// Guards the last fallback: with neither TEMP nor TMP and the root of C: closed, the workspace
// goes into the current directory (a root one gives the doubled separator that the path is
// composed with); with that closed too, -1 is recorded at line 510 and the directory is unchanged.
TEST_F(WorkspaceTest, FallsBackToCurrentDirectoryThenFails)
{
    Environment env(std::nullopt, std::nullopt);
    machine.MakeDir("drive_d");
    ASSERT_TRUE(win::MapDrive('D', machine.Host("drive_d")));
    ASSERT_TRUE(SetFileAttributes("C:\\", FILE_ATTRIBUTE_READONLY));
    struct Case {
        const char* current;
        const char* expected;  // nullptr: no workspace can be made
    } cases[] = {
        {"C:\\Other", "C:\\Other\\TAVO_0"},
        {"D:\\", "D:\\TAVO_0"},
        {"C:\\", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        ASSERT_TRUE(SetCurrentDirectory(c.current));
        ClearError();
        const int32_t result = CreateWorkspace();
        char current[MAX_PATH];
        GetCurrentDirectory(MAX_PATH, current);
        EXPECT_STREQ(current, c.current);
        if (c.expected) {
            ASSERT_EQ(result, 0);
            EXPECT_STREQ(WorkDir, c.expected);
            EXPECT_NE(GetFileAttributes(WorkDir) & FILE_ATTRIBUTE_DIRECTORY, 0u);
            RemoveDirectory(WorkDir);
        } else {
            char module[272];
            int32_t line = 0;
            EXPECT_EQ(result, -1);
            EXPECT_EQ(GetError(nullptr, module, &line), -1);
            EXPECT_STREQ(module, "InstallDlg");
            EXPECT_EQ(line, 510);
        }
    }
    SetFileAttributes("C:\\", FILE_ATTRIBUTE_NORMAL);
    win::MapDrive('D', "");
}

// Guards that the current directory is the same before and after.
TEST_F(WorkspaceTest, KeepsCurrentDirectory)
{
    Environment env("C:\\Temp", std::nullopt);
    ASSERT_TRUE(SetCurrentDirectory("C:\\Other"));
    ASSERT_EQ(CreateWorkspace(), 0);
    char current[MAX_PATH];
    GetCurrentDirectory(MAX_PATH, current);
    EXPECT_STREQ(current, "C:\\Other");
    DeleteWorkspace();
    GetCurrentDirectory(MAX_PATH, current);
    EXPECT_STREQ(current, "C:\\Other");
}

// Guards the removal: files go, a sub-directory (and so the workspace itself) stays,
// open streams are closed and forgotten, and a second call is harmless.
TEST_F(WorkspaceTest, DeleteLeavesSubdirectoriesAndClosesStreams)
{
    Environment env("C:\\Temp", std::nullopt);
    ASSERT_EQ(CreateWorkspace(), 0);
    machine.WriteHostFile("Temp/TAVO_0/Copy.scr", "x");
    machine.MakeDir("Temp/TAVO_0/sub");
    PackageFile = crt::fopen("C:\\Temp\\TAVO_0\\Copy.scr", "rb");
    ASSERT_NE(PackageFile, nullptr);

    DeleteWorkspace();
    EXPECT_EQ(PackageFile, nullptr);
    EXPECT_FALSE(machine.HostExists("Temp/TAVO_0/Copy.scr"));
    EXPECT_TRUE(machine.HostExists("Temp/TAVO_0/sub"));
    DeleteWorkspace();
    EXPECT_TRUE(machine.HostExists("Temp/TAVO_0/sub"));
}

// Guards against the removal emptying the user's directory after a failed creation: with every
// place closed (the TAVO_ names of the current directory taken by files), CreateWorkspace fails
// with line 510 and leaves WorkDir empty, so the start-up's DeleteWorkspace deletes nothing of
// the directory the user started the setup from.
TEST_F(WorkspaceTest, FailedCreationLeavesNothingToDelete)
{
    Environment env(std::nullopt, std::nullopt);
    machine.MakeDir("Users");
    machine.WriteHostFile("Users/precious.txt", "the user's own");
    for (int n = 0; n < 9999; ++n)
        machine.WriteHostFile("Users/TAVO_" + std::to_string(n), "");
    ASSERT_TRUE(SetFileAttributes("C:\\", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetCurrentDirectory("C:\\Users"));
    EXPECT_EQ(CreateWorkspace(), -1);
    EXPECT_STREQ(WorkDir, "");
    DeleteWorkspace();
    EXPECT_TRUE(machine.HostExists("Users/precious.txt"));
    EXPECT_TRUE(machine.HostExists("Users/TAVO_9998"));
    SetFileAttributes("C:\\", FILE_ATTRIBUTE_NORMAL);
}

// Guards that removal without a workspace deletes nothing of the current directory.
TEST_F(WorkspaceTest, DeleteWithoutWorkspaceTouchesNothing)
{
    machine.WriteHostFile("keep.txt", "x");
    WorkDir.Empty();
    DeleteWorkspace();
    EXPECT_TRUE(machine.HostExists("keep.txt"));
}

// Guards the path helper's composition and its refusal of an over-long result.
TEST_F(WorkspaceTest, WorkspaceFilePathComposesAndRefusesLongPaths)
{
    WorkDir = "C:\\Temp\\TAVO_0";
    EXPECT_STREQ(WorkspaceFilePath("Copy.scr"), "C:\\Temp\\TAVO_0\\Copy.scr");
    const std::string fits(259 - std::strlen("C:\\Temp\\TAVO_0\\"), 'n');
    EXPECT_EQ(std::strlen(WorkspaceFilePath(fits.c_str())), 259u);
    const std::string tooLong = fits + "n";
    EXPECT_STREQ(WorkspaceFilePath(tooLong.c_str()), "");
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

// Guards the in-place character helpers, including the kept second of two adjacent quotes
// and a removal at the very end of the text.
TEST(TextHelpers, RemoveAndReplaceChar)
{
    struct Case {
        const char* in;
        char c;
        const char* out;
    } removals[] = {
        {"\"C:\\Program Files\\setup.exe\" ", '"', "C:\\Program Files\\setup.exe "},
        {"a\"\"b", '"', "a\"b"},
        {"end\"", '"', "end"},
        {"\"", '"', ""},
        {"none", '"', "none"},
        {"line\r\n", '\n', "line\r"},
    };
    for (const Case& c : removals) {
        std::string text = c.in;
        EXPECT_STREQ(RemoveChar(text.data(), c.c), c.out) << c.in;
    }
    char path[] = "C:/a/b";
    EXPECT_STREQ(ReplaceChar(path, '/', '\\'), "C:\\a\\b");
    char same[] = "a/b";
    EXPECT_STREQ(ReplaceChar(same, '/', '/'), "a/b");
}

}  // namespace
