// Tests of Windows path mapping, the current directories and the code page conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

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

// Guards the machine's boundary: Z: is the host's /, so a script or record naming a path there
// must never change a host file. Every kind of change is denied there (reading stays allowed, so
// a program started from outside the machine reads its own file); a drive mapped onto the same
// directory and a host tool that allows host changes write it.
TEST(WinPath, ChangesNothingOutsideTheMachinesDrives)
{
    TempMachine machine;
    const std::string outside = machine.Root() + "/outside";
    std::filesystem::create_directories(outside + "/dir");
    { std::ofstream(outside + "/f.txt") << "host file"; }
    machine.WriteHostFile("src.txt", "machine file");
    const std::string z = win::WindowsPathFromHost(outside);
    ASSERT_EQ(z.substr(0, 3), "Z:\\");
    const std::string f = z + "\\f.txt";

    struct Change {
        const char* what;
        std::function<bool()> run;
    } changes[] = {
        {"CreateDirectory", [&] { return CreateDirectory((z + "\\new").c_str(), nullptr) != FALSE; }},
        {"RemoveDirectory", [&] { return RemoveDirectory((z + "\\dir").c_str()) != FALSE; }},
        {"DeleteFile", [&] { return DeleteFile(f.c_str()) != FALSE; }},
        {"CopyFile to a new file", [&] { return CopyFile("C:\\src.txt", (z + "\\copy.txt").c_str(), TRUE) != FALSE; }},
        {"CopyFile over a file", [&] { return CopyFile("C:\\src.txt", f.c_str(), FALSE) != FALSE; }},
        {"MoveFile out", [&] { return MoveFile(f.c_str(), "C:\\moved.txt") != FALSE; }},
        {"MoveFile in", [&] { return MoveFile("C:\\src.txt", (z + "\\moved.txt").c_str()) != FALSE; }},
        {"SetFileAttributes", [&] { return SetFileAttributes(f.c_str(), FILE_ATTRIBUTE_READONLY) != FALSE; }},
        {"CreateFile for writing",
         [&] {
             HANDLE h = CreateFile(f.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             return h != INVALID_HANDLE_VALUE && CloseHandle(h);
         }},
        {"CreateFile truncating",
         [&] {
             HANDLE h = CreateFile(f.c_str(), GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
             return h != INVALID_HANDLE_VALUE && CloseHandle(h);
         }},
        {"CreateFile of a new file",
         [&] {
             HANDLE h = CreateFile((z + "\\n.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
             return h != INVALID_HANDLE_VALUE && CloseHandle(h);
         }},
        {"fopen to append",
         [&] {
             crt::FILE* file = crt::fopen(f.c_str(), "a");
             return file != nullptr && crt::fclose(file) == 0;
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        SetLastError(0);
        EXPECT_FALSE(change.run());
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(outside))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"dir", "f.txt"}));
    std::ifstream in(outside + "/f.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "host file");
    EXPECT_EQ(machine.ReadHostFile("src.txt"), "machine file");

    // Reading is allowed.
    crt::FILE* file = crt::fopen(f.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char bytes[16] = {};
    EXPECT_EQ(crt::fread(bytes, 1, sizeof bytes, file), 9u);
    EXPECT_EQ(crt::fclose(file), 0);
    EXPECT_NE(GetFileAttributes(f.c_str()), INVALID_FILE_ATTRIBUTES);

    // The machine's own files reached through Z: are the machine's.
    EXPECT_TRUE(CopyFile("C:\\src.txt", win::WindowsPathFromHost(machine.Root() + "/drive_c/viaz.txt").c_str(), TRUE));

    // A drive mapped onto the directory is one of the machine's.
    ASSERT_TRUE(win::MapDrive('D', outside));
    EXPECT_TRUE(CreateDirectory("D:\\mapped", nullptr));
    ASSERT_TRUE(win::MapDrive('D', ""));
    // A host tool may change host files.
    win::AllowHostChanges(true);
    EXPECT_TRUE(CreateDirectory((z + "\\allowed").c_str(), nullptr));
    win::AllowHostChanges(false);
    EXPECT_FALSE(RemoveDirectory((z + "\\allowed").c_str()));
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
