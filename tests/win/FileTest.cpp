// Tests of the Win32 file functions: status codes, read-only marks, file times and enumeration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Crt.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"
#include "tests/support/TempMachine.h"

namespace {

using vel::test::TempMachine;

// Splits a count of 100 ns ticks into the two 32-bit halves of a FILETIME: the first cast keeps
// the low 32 bits, the shift brings down the high ones. 0x100000005 becomes low 5, high 1.
FILETIME TimeOf(uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Inverse of TimeOf, so that a test can compare a time as one number. The high half is widened
// before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t TicksOf(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Guards the status codes of the main failures, which the program shows as
// the reason of its error box and on which its rollback decides.
TEST(WinFile, FailuresGiveTheWin32Codes)
{
    TempMachine machine;
    machine.MakeDir("Full/Sub");
    machine.MakeDir("Empty");
    machine.WriteHostFile("f.txt", "x");
    machine.WriteHostFile("g.txt", "y");
    // The call is a plain function pointer, which a lambda converts to when it captures nothing.
    // The rows therefore name their paths as literals and cannot use the machine object.
    struct Call {
        const char* what;
        BOOL (*call)();
        DWORD error;
    };
    // Each row must fail, so no row changes the tree for the rows after it. A missing last name
    // gives ERROR_FILE_NOT_FOUND, a missing directory before it ERROR_PATH_NOT_FOUND. An existing
    // target is ERROR_FILE_EXISTS for CopyFile and CREATE_NEW, but ERROR_ALREADY_EXISTS for
    // CreateDirectory and MoveFile. CreateFile returns a handle, so its rows compare with
    // INVALID_HANDLE_VALUE to get FALSE on failure.
    Call calls[] = {
        {"CreateDirectory existing", [] { return CreateDirectory("C:\\full", nullptr); }, ERROR_ALREADY_EXISTS},
        {"CreateDirectory over file", [] { return CreateDirectory("C:\\F.TXT", nullptr); }, ERROR_ALREADY_EXISTS},
        {"CreateDirectory no parent", [] { return CreateDirectory("C:\\No\\Dir", nullptr); }, ERROR_PATH_NOT_FOUND},
        {"RemoveDirectory not empty", [] { return RemoveDirectory("C:\\Full"); }, ERROR_DIR_NOT_EMPTY},
        {"RemoveDirectory missing", [] { return RemoveDirectory("C:\\Gone"); }, ERROR_FILE_NOT_FOUND},
        {"RemoveDirectory file", [] { return RemoveDirectory("C:\\f.txt"); }, ERROR_DIRECTORY},
        {"DeleteFile missing", [] { return DeleteFile("C:\\gone.txt"); }, ERROR_FILE_NOT_FOUND},
        {"DeleteFile missing dir", [] { return DeleteFile("C:\\Gone\\x.txt"); }, ERROR_PATH_NOT_FOUND},
        {"DeleteFile directory", [] { return DeleteFile("C:\\Empty"); }, ERROR_ACCESS_DENIED},
        {"CopyFile missing", [] { return CopyFile("C:\\gone.txt", "C:\\h.txt", FALSE); }, ERROR_FILE_NOT_FOUND},
        {"CopyFile onto existing", [] { return CopyFile("C:\\f.txt", "C:\\g.txt", TRUE); }, ERROR_FILE_EXISTS},
        {"MoveFile onto existing", [] { return MoveFile("C:\\f.txt", "C:\\g.txt"); }, ERROR_ALREADY_EXISTS},
        {"MoveFile missing", [] { return MoveFile("C:\\gone.txt", "C:\\h.txt"); }, ERROR_FILE_NOT_FOUND},
        {"CreateFile missing", [] { return static_cast<BOOL>(CreateFile("C:\\gone.txt", GENERIC_READ, 0, nullptr,
                                                                       OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE); },
         ERROR_FILE_NOT_FOUND},
        {"CreateFile new over existing", [] { return static_cast<BOOL>(CreateFile("C:\\f.txt", GENERIC_WRITE, 0, nullptr,
                                                                                 CREATE_NEW, 0, nullptr) != INVALID_HANDLE_VALUE); },
         ERROR_FILE_EXISTS},
        {"CloseHandle unknown", [] { return CloseHandle(reinterpret_cast<HANDLE>(0x7)); }, ERROR_INVALID_HANDLE},
    };
    for (const Call& c : calls) {
        // Cleared before each call, or a code left by the row before could pass for this row's
        // own.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // GetFileAttributes signals failure by a special value instead of FALSE, so it does not fit
    // the table and is checked here.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributes("C:\\gone.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributes("C:\\Gone\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Compared for equality, not by testing a bit: a plain directory must carry no further
    // attribute. The directory was made as "Full" and is asked for as "full".
    EXPECT_EQ(GetFileAttributes("C:\\full"), FILE_ATTRIBUTE_DIRECTORY);
    // The refused CopyFile and MoveFile both aimed at g.txt, and neither may have touched its
    // content.
    EXPECT_EQ(machine.ReadHostFile("g.txt"), "y");
}

// Guards the read-only mark, which must hold even for root: no writing,
// truncating, deleting or replacing of a read-only file; no creating or
// removing of entries in a read-only directory; all with ERROR_ACCESS_DENIED.
TEST(WinFile, ReadOnlyBlocksChangesEvenForRoot)
{
    TempMachine machine;
    machine.WriteHostFile("ro.dll", "old");
    machine.WriteHostFile("src.dll", "new");
    // Locked gets its entries before it is marked, so that the rows below have something to
    // delete, remove and move out.
    machine.MakeDir("Locked/Inner");
    machine.WriteHostFile("Locked/in.txt", "x");
    ASSERT_TRUE(SetFileAttributes("C:\\ro.dll", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributes("C:\\Locked", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes("C:\\RO.DLL"), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributes("C:\\Locked"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);

    // There is no error column because every row must give the same code. "CreateFile truncate"
    // asks for reading alone, so its refusal must come from CREATE_ALWAYS, which would empty the
    // file. The two copies read an unmarked source, so there the target is what refuses.
    struct Call {
        const char* what;
        BOOL (*call)();
    } calls[] = {
        {"DeleteFile", [] { return DeleteFile("C:\\ro.dll"); }},
        {"CopyFile over", [] { return CopyFile("C:\\src.dll", "C:\\ro.dll", FALSE); }},
        {"CreateFile write", [] { return static_cast<BOOL>(CreateFile("C:\\ro.dll", GENERIC_WRITE, 0, nullptr,
                                                                     OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE); }},
        {"CreateFile truncate", [] { return static_cast<BOOL>(CreateFile("C:\\ro.dll", GENERIC_READ, 0, nullptr,
                                                                        CREATE_ALWAYS, 0, nullptr) != INVALID_HANDLE_VALUE); }},
        {"new file in locked dir", [] { return static_cast<BOOL>(crt::fopen("C:\\Locked\\new.txt", "w") != nullptr); }},
        {"new dir in locked dir", [] { return CreateDirectory("C:\\Locked\\New", nullptr); }},
        {"delete in locked dir", [] { return DeleteFile("C:\\Locked\\in.txt"); }},
        {"remove dir in locked dir", [] { return RemoveDirectory("C:\\Locked\\Inner"); }},
        {"move out of locked dir", [] { return MoveFile("C:\\Locked\\in.txt", "C:\\out.txt"); }},
        {"copy into locked dir", [] { return CopyFile("C:\\src.dll", "C:\\Locked\\src.dll", FALSE); }},
    };
    for (const Call& c : calls) {
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.what;
    }
    // A refusal must also leave no partial effect: the old content stands, the entry that two rows
    // tried to take away is still there, and no new file was left behind.
    EXPECT_EQ(machine.ReadHostFile("ro.dll"), "old");
    EXPECT_TRUE(machine.HostExists("Locked/in.txt"));
    EXPECT_FALSE(machine.HostExists("Locked/new.txt"));

    // Existing files in a read-only directory can still be written, as on Windows.
    crt::FILE* f = crt::fopen("C:\\Locked\\in.txt", "w");
    ASSERT_NE(f, nullptr);
    crt::fclose(f);

    // Clearing the mark makes the file deletable again.
    ASSERT_TRUE(SetFileAttributes("C:\\ro.dll", FILE_ATTRIBUTE_NORMAL));
    // A file without any attribute reports FILE_ATTRIBUTE_NORMAL, not 0.
    EXPECT_EQ(GetFileAttributes("C:\\ro.dll"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFile("C:\\ro.dll"));
}

// Guards the file times through handles: all three round-trip at 100 ns
// resolution, the creation time is kept apart from the write time, and a
// zero time leaves that time as it was.
TEST(WinFile, FileTimesRoundTripThroughHandles)
{
    TempMachine machine;
    HANDLE h = CreateFile("C:\\t.bin", GENERIC_WRITE | GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A successful CreateFile also tells through the last error whether the file was there before:
    // 0 for this new file, ERROR_ALREADY_EXISTS for the OPEN_ALWAYS call further down.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    // The last digits matter: storage in whole microseconds would turn the final 67 into 60 and
    // fail the comparison. The three times differ, so a mix-up between them shows as well.
    FILETIME created = TimeOf(125000000001234567ULL);   // 1997
    FILETIME accessed = TimeOf(130000000007654321ULL);  // 2012
    FILETIME modified = TimeOf(128000000000000001ULL);  // 2006
    // Set after the write, since a later write would move the write time on again.
    ASSERT_TRUE(SetFileTime(h, &created, &accessed, &modified));
    ASSERT_TRUE(CloseHandle(h));
    // The first close must have taken the handle out of use, so closing it again is refused.
    EXPECT_FALSE(CloseHandle(h));

    h = CreateFile("C:\\T.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME c{}, a{}, w{};
    // Read through a second handle, which proves that the times were stored with the file and not
    // just remembered by the first handle.
    ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
    EXPECT_EQ(TicksOf(c), TicksOf(created));
    EXPECT_EQ(TicksOf(a), TicksOf(accessed));
    EXPECT_EQ(TicksOf(w), TicksOf(modified));
    // Starts at 1 so that the zero checked below must have been written by GetFileSize.
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 0u);
    // From offset 1, four of the five bytes remain. The read asks for eight and still succeeds,
    // with the count 4, and the zeroed buffer ends the text after "ello".
    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
    char buffer[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 4u);
    EXPECT_STREQ(buffer, "ello");
    // The read left the position at 5, so moving by -10 would lead to -5, before the start of the
    // file.
    EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // Times cannot be set through a handle opened for reading only.
    EXPECT_FALSE(SetFileTime(h, &modified, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);

    // A zero time changes nothing; the creation time survives rewriting the file.
    h = CreateFile("C:\\t.bin", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    FILETIME zero{};
    FILETIME later = TimeOf(129000000000000000ULL);
    // Both ways of leaving a time alone are used: a zero FILETIME for the creation time and a null
    // pointer for the access time.
    ASSERT_TRUE(SetFileTime(h, &zero, nullptr, &later));
    ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
    EXPECT_EQ(TicksOf(c), TicksOf(created));
    // Still the time set through the first handle, although the file has been read since.
    EXPECT_EQ(TicksOf(a), TicksOf(accessed));
    EXPECT_EQ(TicksOf(w), TicksOf(later));
    CloseHandle(h);

    // FindFirstFile reports the same times and the size.
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile("C:\\t.bin", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "t.bin");
    EXPECT_EQ(TicksOf(data.ftCreationTime), TicksOf(created));
    EXPECT_EQ(TicksOf(data.ftLastWriteTime), TicksOf(later));
    // The size is still 5 because OPEN_ALWAYS opens an existing file without emptying it.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_TRUE(FindClose(find));

    // A copy keeps the write time and the content.
    ASSERT_TRUE(CopyFile("C:\\t.bin", "C:\\u.bin", TRUE));
    ASSERT_NE(FindFirstFile("C:\\u.bin", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(TicksOf(data.ftLastWriteTime), TicksOf(later));
    EXPECT_EQ(machine.ReadHostFile("u.bin"), "hello");
}

// Guards the calendar and time-zone conversions: SYSTEMTIME fields both ways,
// invalid dates refused, local time by the host's TZ including summer time.
TEST(WinFile, ConvertsTimesAsWindows)
{
    SYSTEMTIME s{};
    FILETIME epoch = TimeOf(0);
    ASSERT_TRUE(FileTimeToSystemTime(&epoch, &s));
    EXPECT_EQ(s.wYear, 1601);
    EXPECT_EQ(s.wMonth, 1);
    EXPECT_EQ(s.wDay, 1);
    EXPECT_EQ(s.wDayOfWeek, 1);  // a Monday

    // The fields are year, month, day of week, day, then the time. The day of week is given as 0,
    // a Sunday, though the date is a Thursday: it must be ignored on the way in and worked out on
    // the way back.
    SYSTEMTIME leap{2024, 2, 0, 29, 13, 45, 30, 250};
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&leap, &ft));
    // 154556 days from 1601-01-01 make 13353638400 s; 13:45:30 adds 49530 s and 250 ms adds
    // 2500000 ticks, which gives this count at 10000000 ticks a second.
    EXPECT_EQ(TicksOf(ft), 133536879302500000ULL);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 4);  // a Thursday
    EXPECT_EQ(back.wHour, 13);
    EXPECT_EQ(back.wMinute, 45);
    EXPECT_EQ(back.wSecond, 30);
    EXPECT_EQ(back.wMilliseconds, 250);
    // 2023 is no leap year, so the day is the one field out of range.
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // The text is copied because setenv may invalidate the pointer from getenv; afterwards the
    // pointer just tells whether TZ was set at all.
    const char* saved = std::getenv("TZ");
    std::string savedTz = saved ? saved : "";
    // A full POSIX rule: one hour ahead of UTC (the sign counts westward), summer time from the
    // last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    SYSTEMTIME winter{2024, 1, 0, 15, 12, 0, 0, 0};
    SYSTEMTIME summer{2024, 7, 0, 15, 12, 0, 0, 0};
    // 12:00 UTC is 13:00 in January and 14:00 in July. Both pass in one run, so the offset must
    // follow the date being converted, not today's, and the way back must choose the same one.
    for (auto [utc, hour] : {std::pair{winter, 13}, std::pair{summer, 14}}) {
        FILETIME u{}, l{}, u2{};
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &u));
        ASSERT_TRUE(FileTimeToLocalFileTime(&u, &l));
        SYSTEMTIME local{};
        ASSERT_TRUE(FileTimeToSystemTime(&l, &local));
        EXPECT_EQ(local.wHour, hour);
        ASSERT_TRUE(LocalFileTimeToFileTime(&l, &u2));
        EXPECT_EQ(TicksOf(u2), TicksOf(u));
    }
    // TZ belongs to the whole process, so later tests would see the change. A variable that was
    // unset is removed again instead of being left empty.
    if (saved) {
        setenv("TZ", savedTz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    FILETIME a = TimeOf(5), b = TimeOf(7);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

// Collects the names in the order the search yields them. A failed search gives a single entry
// such as "<error 2>", so callers compare success and failure in the same way.
std::vector<std::string> Names(const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        names.push_back("<error " + std::to_string(GetLastError()) + ">");
        return names;
    }
    // FindFirstFile has already filled in the first entry, so it is stored before FindNextFile is
    // asked for another.
    do {
        names.push_back(data.cFileName);
    } while (FindNextFile(find, &data));
    // Checked before FindClose, which could change the last error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(find);
    return names;
}

// Guards enumeration: "*" and "?" without regard to case, "*.*" also for
// names without a dot, "." and ".." in directories but not in a drive root,
// attributes of the entries, and the codes when nothing matches.
TEST(WinFile, FindFirstFileMatchesWindowsPatterns)
{
    TempMachine machine;
    machine.MakeDir("W/Sub");
    machine.WriteHostFile("W/Setup.EXE", "1");
    machine.WriteHostFile("W/readme", "22");
    machine.WriteHostFile("W/a.txt", "333");
    machine.WriteHostFile("root.txt", "");
    using V = std::vector<std::string>;
    // The order counts too: the dot entries first, then the names sorted without regard to case.
    // By byte values "Setup.EXE" and "Sub" would come before "a.txt".
    EXPECT_EQ(Names("C:\\w\\*.*"), (V{".", "..", "a.txt", "readme", "Setup.EXE", "Sub"}));
    EXPECT_EQ(Names("C:\\W\\*"), (V{".", "..", "a.txt", "readme", "Setup.EXE", "Sub"}));
    EXPECT_EQ(Names("C:\\W\\*.exe"), (V{"Setup.EXE"}));
    EXPECT_EQ(Names("C:/W/?.TXT"), (V{"a.txt"}));
    EXPECT_EQ(Names("C:\\W\\s*"), (V{"Setup.EXE", "Sub"}));
    // Without a wildcard the result still carries the name as stored, not as asked for.
    EXPECT_EQ(Names("C:\\W\\README"), (V{"readme"}));
    EXPECT_EQ(Names("C:\\*.*"), (V{"root.txt", "W"}));
    // Code 2 is ERROR_FILE_NOT_FOUND, for a directory that exists but holds no match; code 3 in
    // the next line is ERROR_PATH_NOT_FOUND, for a missing directory.
    EXPECT_EQ(Names("C:\\W\\*.dll"), (V{"<error 2>"}));
    EXPECT_EQ(Names("C:\\Nowhere\\*.*"), (V{"<error 3>"}));
    ASSERT_TRUE(SetCurrentDirectory("C:\\W"));
    EXPECT_EQ(Names("*.txt"), (V{"a.txt"}));

    WIN32_FIND_DATA data;
    // Naming a directory without a wildcard finds the directory itself, not its contents.
    HANDLE find = FindFirstFile("C:\\W\\sub", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);
    EXPECT_FALSE(FindClose(find));
}

// Guards the directory functions the workspace relies on: the full path, the
// system directories, and that the current directory cannot be removed.
TEST(WinFile, DirectoriesAndFullPaths)
{
    TempMachine machine;
    ASSERT_TRUE(CreateDirectory("C:\\TAVO_0", nullptr));
    ASSERT_TRUE(SetCurrentDirectory("C:\\TAVO_0"));
    // The same directory can be removed below once ".." has left it, so being current is the sole
    // reason for this refusal.
    EXPECT_FALSE(RemoveDirectory("C:\\TAVO_0"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    ASSERT_TRUE(SetCurrentDirectory(".."));
    EXPECT_TRUE(RemoveDirectory("c:\\tavo_0"));

    char buffer[MAX_PATH];
    LPSTR part = nullptr;
    ASSERT_TRUE(SetCurrentDirectory("C:\\"));
    // Worked out on the text alone, as no directory "a" exists: "." drops out and "b\.." cancels
    // itself. The result has 10 characters, not counting the terminating NUL, and the part pointer
    // is set to the file name in it.
    EXPECT_EQ(GetFullPathName("a\\.\\b\\..\\c.txt", sizeof buffer, buffer, &part), 10u);
    EXPECT_STREQ(buffer, "C:\\a\\c.txt");
    EXPECT_STREQ(part, "c.txt");
    // When the buffer is too small the result is the size needed including the NUL, 10 + 1 = 11. A
    // caller tells the two cases apart by comparing the result with its buffer size.
    // GetWindowsDirectory below follows the same rule.
    EXPECT_EQ(GetFullPathName("a\\c.txt", 5, buffer, &part), 11u);
    EXPECT_EQ(GetSystemDirectory(buffer, sizeof buffer), 19u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM32");
    EXPECT_EQ(GetWindowsDirectory(buffer, 5), 11u);
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");

    // Moving changes only the case of a name, and moves across directories.
    machine.WriteHostFile("name.txt", "n");
    // Without regard to case the target exists already, but it is the source itself, so this must
    // not fail with ERROR_ALREADY_EXISTS.
    ASSERT_TRUE(MoveFile("C:\\name.txt", "C:\\NAME.TXT"));
    EXPECT_TRUE(machine.HostExists("NAME.TXT"));
    ASSERT_TRUE(CreateDirectory("C:\\Dest", nullptr));
    ASSERT_TRUE(MoveFile("C:\\name.txt", "C:\\Dest\\moved.txt"));
    EXPECT_EQ(machine.ReadHostFile("Dest/moved.txt"), "n");

    // Replacing in one step: a file is replaced, a directory is not, and without the flag nothing is.
    machine.WriteHostFile("new.txt", "new");
    SetLastError(0);
    // The order of the three calls matters: the two refusals must leave new.txt in place for the
    // one that succeeds.
    EXPECT_FALSE(MoveFileEx("C:\\new.txt", "C:\\Dest\\moved.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(MoveFileEx("C:\\new.txt", "C:\\Dest", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(MoveFileEx("C:\\new.txt", "C:\\Dest\\moved.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(machine.ReadHostFile("Dest/moved.txt"), "new");
    EXPECT_FALSE(machine.HostExists("new.txt"));
}

// Guards the shared state when the interface thread and a worker use the
// layer at once: stream registry, handle table and current directory.
TEST(WinFile, StreamsHandlesAndDirectoriesThreaded)
{
    TempMachine machine;
    machine.MakeDir("A");
    machine.MakeDir("B");
    // Each thread writes its own file by a full path, so the current directory, which both keep
    // changing, has no bearing on which file is opened. What GetCurrentDirectory returns is not
    // checked, as the other thread may have changed the directory in between.
    auto work = [](const char* dir, const char* file) {
        for (int i = 0; i < 200; ++i) {
            crt::FILE* f = crt::fopen(file, "w");
            if (f != nullptr) {
                crt::fputs("x\n", f);
                crt::fclose(f);
            }
            HANDLE h = CreateFile(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
            }
            SetCurrentDirectory(dir);
            char buffer[MAX_PATH];
            GetCurrentDirectory(sizeof buffer, buffer);
        }
    };
    std::thread worker(work, "C:\\A", "C:\\A\\w.txt");
    // The same work runs on the test's own thread while the worker is busy; the results are looked
    // at after the join.
    work("C:\\B", "C:\\B\\u.txt");
    worker.join();
    // Mode "w" empties the file on each pass, so 200 passes leave one line, its LF written as CR
    // LF.
    EXPECT_EQ(machine.ReadHostFile("A/w.txt"), "x\r\n");
    // Zero means that each fclose took its stream out of the registry, with no entry lost or left
    // over between the threads.
    EXPECT_EQ(crt::_fcloseall(), 0);
}

}  // namespace
