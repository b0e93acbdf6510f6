// Tests of Windows path mapping, the current directories and the code page conversion.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/CodePage.h"
#include "platform/win/Crt.h"
#include "platform/win/Machine.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "tests/support/TempMachine.h"

namespace {

using vel::test::TempMachine;

// Guards the mapping of Windows paths to host paths: both separators, drive
// letters of either case, existing names found without regard to case, new
// names kept as written, "." and ".." resolved, Z: as the host root.
TEST(WinPath, MapsWindowsPathsToHostPaths)
{
    TempMachine machine;
    machine.MakeDir("Program Files/Velmorix");
    ASSERT_TRUE(SetCurrentDirectory("C:\\Program Files"));
    struct Case {
        const char* windows;
        std::string host;
    } cases[] = {
        {"C:\\Program Files\\Velmorix", machine.Host("Program Files/Velmorix")},
        {"c:/program files/VELMORIX", machine.Host("Program Files/Velmorix")},
        {"C:\\PROGRAM FILES\\velmorix\\New.txt", machine.Host("Program Files/Velmorix/New.txt")},
        {"C:\\Missing\\Sub", machine.Host("Missing/Sub")},
        {"velmorix", machine.Host("Program Files/Velmorix")},
        {"C:velmorix\\.\\x\\..\\y", machine.Host("Program Files/Velmorix/y")},
        {"\\a\\..\\..\\b", machine.Host("b")},
        {"Z:\\tmp", "/tmp"},
        {"Z:\\", "/"},
    };
    for (const Case& c : cases) {
        std::string host;
        DWORD error = 0;
        EXPECT_TRUE(win::HostPathFromWindows(c.windows, host, error)) << c.windows;
        EXPECT_EQ(host, c.host) << c.windows;
    }
}

// Guards the refusals: a full path of 260 characters (259 is the limit),
// the characters Windows forbids in names, an unmapped drive.
TEST(WinPath, RefusesLongPathsForbiddenNamesAndUnmappedDrives)
{
    TempMachine machine;
    std::string at259 = "C:\\" + std::string(200, 'a') + "\\" + std::string(55, 'b');
    ASSERT_EQ(at259.size(), 259u);
    std::string at260 = at259 + "c";
    struct Case {
        std::string windows;
        DWORD error;  // 0: accepted
    } cases[] = {
        {at259, 0},
        {at260, ERROR_FILENAME_EXCED_RANGE},
        // relative, but 260 characters once the current directory is put in front
        {std::string(200, 'a') + "\\" + std::string(56, 'b'), ERROR_FILENAME_EXCED_RANGE},
        {"C:\\a<b", ERROR_INVALID_NAME},
        {"C:\\a>b", ERROR_INVALID_NAME},
        {"C:\\a:b", ERROR_INVALID_NAME},
        {"C:\\a\"b", ERROR_INVALID_NAME},
        {"C:\\a|b\\c", ERROR_INVALID_NAME},
        {"C:\\a?b", ERROR_INVALID_NAME},
        {"C:\\*.txt", ERROR_INVALID_NAME},
        {"C:\\a\tb", ERROR_INVALID_NAME},
        {"Q:\\file", ERROR_INVALID_DRIVE},
    };
    for (const Case& c : cases) {
        std::string host;
        DWORD error = 0;
        bool ok = win::HostPathFromWindows(c.windows, host, error);
        EXPECT_EQ(ok, c.error == 0) << c.windows;
        if (c.error != 0) {
            EXPECT_EQ(error, c.error) << c.windows;
        }
    }
    // A 259-character path can really be created.
    ASSERT_TRUE(CreateDirectory(at259.substr(0, 203).c_str(), nullptr));
    crt::FILE* f = crt::fopen(at259.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(crt::fclose(f), 0);
    EXPECT_EQ(crt::fopen(at260.c_str(), "w"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

// Guards the Windows rules of current directories: one per drive, "C:x"
// relative to C:'s own directory, _chdrive switching drives without losing
// the directory of each, drive 1 being A:.
TEST(WinPath, KeepsOneCurrentDirectoryPerDrive)
{
    TempMachine machine;
    machine.MakeDir("Work/Sub");
    std::string d = machine.Root() + "/drive_d";
    std::filesystem::create_directories(d + "/Data");
    ASSERT_TRUE(win::MapDrive('d', d));

    ASSERT_EQ(crt::_chdir("C:\\Work"), 0);
    ASSERT_EQ(crt::_chdir("D:\\Data"), 0);
    EXPECT_EQ(crt::_getdrive(), 4);
    char buffer[MAX_PATH];
    ASSERT_NE(crt::_getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "D:\\Data");

    std::string host;
    DWORD error = 0;
    ASSERT_TRUE(win::HostPathFromWindows("C:Sub", host, error));
    EXPECT_EQ(host, machine.Host("Work/Sub"));
    ASSERT_TRUE(win::HostPathFromWindows("x.txt", host, error));
    EXPECT_EQ(host, d + "/Data/x.txt");

    ASSERT_EQ(crt::_chdrive(3), 0);
    EXPECT_EQ(GetCurrentDirectory(sizeof buffer, buffer), 7u);
    EXPECT_STREQ(buffer, "C:\\Work");
    ASSERT_EQ(crt::_chdrive(4), 0);
    EXPECT_EQ(GetCurrentDirectory(sizeof buffer, buffer), 7u);
    EXPECT_STREQ(buffer, "D:\\Data");

    EXPECT_EQ(crt::_chdrive(1), -1);   // A: is not mapped
    EXPECT_EQ(crt::_chdrive(27), -1);
    EXPECT_EQ(crt::_getdrive(), 4);
    // A buffer that is too small gets the size needed, with the NUL.
    EXPECT_EQ(GetCurrentDirectory(3, buffer), 8u);
    EXPECT_EQ(crt::_getcwd(buffer, 7), nullptr);

    EXPECT_FALSE(SetCurrentDirectory("C:\\Nowhere"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(crt::_chdir("C:\\Nowhere\\Deeper"), -1);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Guards the mapping back from host paths: below drive_c is C:, anything else Z:.
TEST(WinPath, MapsHostPathsToWindowsPaths)
{
    TempMachine machine;
    EXPECT_EQ(win::WindowsPathFromHost(machine.Host("a b/c.exe")), "C:\\a b\\c.exe");
    EXPECT_EQ(win::WindowsPathFromHost(machine.DriveC()), "C:\\");
    std::string zRoot = "Z:" + machine.Root();
    for (char& c : zRoot) {
        c = c == '/' ? '\\' : c;
    }
    EXPECT_EQ(win::WindowsPathFromHost(machine.Root() + "/drive_cx"), zRoot + "\\drive_cx");
    EXPECT_EQ(win::WindowsPathFromHost("/usr/bin/x"), "Z:\\usr\\bin\\x");
}

// Guards the code page edge: every Windows-1252 byte survives the trip to
// UTF-8 and back, and the 0x80-0x9F range maps to its typographic characters.
TEST(WinPath, ConvertsWindows1252ToUtf8AndBack)
{
    std::string all;
    for (int c = 1; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    EXPECT_EQ(win::AnsiFromUtf8(win::Utf8FromAnsi(all)), all);
    EXPECT_EQ(win::Utf8FromAnsi("\x80\x84\x99\xE4\xDF"), "\u20AC\u201E\u2122\u00E4\u00DF");
    EXPECT_EQ(win::AnsiFromUtf8("\u4E2D\xFF"), "??");
}

}  // namespace
