// CTime from file times in local time, and CFileFind over the machine's file layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/afx/CFileFind.h"
#include "platform/afx/CTime.h"
#include "platform/win/WinTime.h"
#include "tests/support/TempMachine.h"

namespace {

FILETIME LocalToFileTime(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s)
{
    SYSTEMTIME local{};
    local.wYear = y;
    local.wMonth = mo;
    local.wDay = d;
    local.wHour = h;
    local.wMinute = mi;
    local.wSecond = s;
    FILETIME lft{};
    FILETIME utc{};
    SystemTimeToFileTime(&local, &lft);
    LocalFileTimeToFileTime(&lft, &utc);
    return utc;
}

}  // namespace

// Guards CTime of a file time: local fields at one-second resolution, so that two times one
// second (and a fraction) apart differ by whole seconds and the date shows as the user's clock.
TEST(TimeAndFind, TimeFromFileTimeInLocalTime)
{
    FILETIME a = LocalToFileTime(2002, 3, 5, 9, 7, 30);
    FILETIME b = LocalToFileTime(2002, 3, 5, 9, 7, 31);
    b.dwLowDateTime += 5000000;  // half a second more: cut away
    const CTime ta(a);
    const CTime tb(b);
    EXPECT_EQ(ta.GetDay(), 5);
    EXPECT_EQ(ta.GetMonth(), 3);
    EXPECT_EQ(ta.GetYear(), 2002);
    EXPECT_EQ(ta.GetHour(), 9);
    EXPECT_EQ(ta.GetMinute(), 7);
    EXPECT_EQ((tb - ta).GetTotalSeconds(), 1);
    EXPECT_EQ((ta - tb).GetTotalSeconds(), -1);
}

// Guards the enumeration pattern of the class library: FindNextFile before each entry, the
// last entry's data after FindNextFile returned FALSE, dots and directories told apart, and
// paths joined from the pattern's directory.
TEST(TimeAndFind, FileFindListsEveryEntry)
{
    vel::test::TempMachine machine;
    machine.MakeDir("Work/Sub");
    machine.WriteHostFile("Work/a.txt", "x");
    machine.WriteHostFile("Work/B.DAT", "yy");
    CFileFind finder;
    std::set<std::string> files, dirs, dots, paths;
    BOOL more = finder.FindFile("C:\\Work\\*.*");
    ASSERT_TRUE(more);
    while (more) {
        more = finder.FindNextFile();
        const std::string name = finder.GetFileName().str();
        if (finder.IsDots())
            dots.insert(name);
        else if (finder.IsDirectory())
            dirs.insert(name);
        else
            files.insert(name);
        paths.insert(finder.GetFilePath().str());
    }
    finder.Close();
    EXPECT_EQ(files, (std::set<std::string>{"a.txt", "B.DAT"}));
    EXPECT_EQ(dirs, (std::set<std::string>{"Sub"}));
    EXPECT_EQ(dots, (std::set<std::string>{".", ".."}));
    EXPECT_TRUE(paths.count("C:\\Work\\a.txt")) << *paths.begin();
    EXPECT_FALSE(finder.FindFile("C:\\Work\\*.none"));
    EXPECT_FALSE(finder.FindNextFile());
}
