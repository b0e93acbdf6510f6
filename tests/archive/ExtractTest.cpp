// Tests of member extraction and its helpers: targets below missing directories, time stamps,
// the failure codes and what each leaves behind, and the current directory kept unchanged.
#include <gtest/gtest.h>

#include <string>

#include "ArchiveBytes.h"
#include "platform/win/Crt.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"
#include "src/ErrorState.h"
#include "src/INSTOOL.h"
#include "src/wizard/InstallContext.h"
#include "tests/support/TempMachine.h"

namespace {

using namespace archive_test;
using vel::test::TempMachine;

const FILETIME kStamp{0x89ABCDE0, 0x01D9A1B2};

// A package on a temporary machine with its index loaded and its stream open.
class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        payload_ = SampleText(90000, 21);
        const std::vector<TestMember> members = {
            {"Payload.dll", Compress(payload_), kStamp},
            {"readme.txt", "stored bytes as they are", kStamp},
            {"zero", "", kStamp},
            {"broken", "ZQ\0garbage", kStamp},
            {"cut", Compress(payload_).substr(0, 2000), kStamp},
        };
        machine_.WriteHostFile("setup.exe", PackageBytes(members));
        ASSERT_EQ(LoadArchiveIndex("C:\\setup.exe", index_), 0);
        package_ = crt::fopen("C:\\setup.exe", "rb");
        ASSERT_NE(package_, nullptr);
        machine_.MakeDir("dest");
    }
    void TearDown() override
    {
        if (package_)
            crt::fclose(package_);
        FreeArchiveIndex(index_);
    }

    int Extract(const char* name, const char* target, int16_t compressed)
    {
        ClearError();
        return ExtractArchiveMember(index_, name, package_, target, compressed);
    }
    static int32_t RecordedLine()
    {
        int32_t line = 0;
        GetError(nullptr, nullptr, &line);
        return line;
    }
    // Reading a file's content moves its access time, so the stamp is checked before that.
    static bool HasStamp(const char* path)
    {
        HANDLE f = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return false;
        FILETIME c{}, a{}, w{};
        const BOOL ok = GetFileTime(f, &c, &a, &w);
        CloseHandle(f);
        return ok && CompareFileTime(&w, &kStamp) == 0 && CompareFileTime(&c, &kStamp) == 0 &&
               CompareFileTime(&a, &kStamp) == 0;
    }

    TempMachine machine_;
    PackageArchiveIndex index_;
    crt::FILE* package_ = nullptr;
    std::string payload_;
};

// Guards the main path: missing directories three levels deep are made, the member is decoded,
// the file carries the member's time stamp, and the current directory is as before.
TEST_F(ExtractTest, CompressedMemberThreeLevelsDeep)
{
    ASSERT_EQ(SetCurrentDirectory("C:\\dest"), TRUE);
    EXPECT_EQ(Extract("payload.DLL", "C:\\dest\\a\\b\\c\\f.dll", 1), 0);
    EXPECT_TRUE(HasStamp("C:\\dest\\a\\b\\c\\f.dll"));
    EXPECT_TRUE(machine_.ReadHostFile("dest/a/b/c/f.dll") == payload_);
    char cwd[260];
    ASSERT_NE(crt::_getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "C:\\dest");
    EXPECT_EQ(ErrorState.Code, 0);
}

// Guards the stored form: bytes copied as they are (also a compressed member taken with flag 0,
// which is the caller's promise), size 0 gives an empty stamped file, an existing file is replaced.
TEST_F(ExtractTest, StoredMembersAreCopiedAsTheyAre)
{
    machine_.WriteHostFile("dest/readme.txt", "an older and much longer content that must go away");
    EXPECT_EQ(Extract("readme.txt", "C:\\dest\\readme.txt", 0), 0);
    EXPECT_TRUE(HasStamp("C:\\dest\\readme.txt"));
    EXPECT_EQ(machine_.ReadHostFile("dest/readme.txt"), "stored bytes as they are");

    EXPECT_EQ(Extract("zero", "C:\\dest\\zero", 0), 0);
    EXPECT_TRUE(HasStamp("C:\\dest\\zero"));
    EXPECT_TRUE(machine_.HostExists("dest/zero"));
    EXPECT_EQ(machine_.ReadHostFile("dest/zero"), "");

    EXPECT_EQ(Extract("Payload.dll", "C:\\dest\\raw.bin", 0), 0);
    EXPECT_TRUE(machine_.ReadHostFile("dest/raw.bin") == Compress(payload_));
}

// Guards the failure table: code, line, and what is left behind for each cause.
TEST_F(ExtractTest, FailuresReportTheirCodeAndLine)
{
    // No such member: -24/175, and neither the directory nor the file is made.
    EXPECT_EQ(Extract("Missing.dll", "C:\\dest\\new\\missing.dll", 1), -24);
    EXPECT_EQ(RecordedLine(), 175);
    EXPECT_FALSE(machine_.HostExists("dest/new"));

    // A read-only target cannot be created: 193 for stored, 219 for compressed members.
    machine_.WriteHostFile("dest/locked.dll", "old");
    ASSERT_EQ(SetFileAttributes("C:\\dest\\locked.dll", FILE_ATTRIBUTE_READONLY), TRUE);
    EXPECT_EQ(Extract("readme.txt", "C:\\dest\\locked.dll", 0), -3);
    EXPECT_EQ(RecordedLine(), 193);
    EXPECT_EQ(Extract("Payload.dll", "C:\\dest\\locked.dll", 1), -3);
    EXPECT_EQ(RecordedLine(), 219);
    EXPECT_EQ(machine_.ReadHostFile("dest/locked.dll"), "old");

    // A package stream that cannot seek: 197 and 223, an empty target left behind.
    crt::FILE* saved = package_;
    package_ = nullptr;
    EXPECT_EQ(Extract("readme.txt", "C:\\dest\\s.txt", 0), -3);
    EXPECT_EQ(RecordedLine(), 197);
    EXPECT_EQ(Extract("Payload.dll", "C:\\dest\\c.dll", 1), -3);
    EXPECT_EQ(RecordedLine(), 223);
    package_ = saved;
    EXPECT_TRUE(machine_.HostExists("dest/c.dll"));

    // A wrong signature: the decoder's 1, an empty target without the member's time stamp.
    EXPECT_EQ(Extract("broken", "C:\\dest\\broken.dll", 1), 1);
    EXPECT_EQ(RecordedLine(), 694);
    EXPECT_EQ(machine_.ReadHostFile("dest/broken.dll"), "");
    EXPECT_FALSE(HasStamp("C:\\dest\\broken.dll"));
}

long long g_diskCapacity = 0;

// A disk that holds g_diskCapacity bytes of each file below C:\dest.
DWORD FullDisk(const char* path, long long position, size_t size)
{
    const bool below = std::string(path).rfind("C:\\dest\\", 0) == 0;
    return below && position + static_cast<long long>(size) > g_diskCapacity ? ERROR_DISK_FULL : 0;
}

// Guards against extractions that report success with a wrong file: a damaged member (cut short)
// fails with the decoder's 1 and leaves no made-up file; onto a full disk a compressed or stored
// member fails with -3, keeps ERROR_DISK_FULL as the reason and leaves no cut-off file.
TEST_F(ExtractTest, DamagedMemberAndFullDiskLeaveNoFile)
{
    machine_.WriteHostFile("dest/cut.dll", "an older version");
    EXPECT_EQ(Extract("cut", "C:\\dest\\cut.dll", 1), 1);
    EXPECT_EQ(RecordedLine(), 712);
    EXPECT_FALSE(machine_.HostExists("dest/cut.dll"));

    crt::SetWriteFaultHook(FullDisk);
    struct Case {
        const char* member;
        int16_t compressed;
        long long capacity;
        const char* module;
        int32_t line;
    } cases[] = {
        {"Payload.dll", 1, 0, "LZHUF", 727},        // the first block does not fit
        {"Payload.dll", 1, 70000, "LZHUF", 727},    // the last bytes do not fit
        {"readme.txt", 0, 10, "INSTOOL", 205},      // the stored bytes fail when they are flushed
        {"Payload.dll", 0, 10000, "INSTOOL", 203},  // ... or while they are copied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " onto " + std::to_string(c.capacity));
        g_diskCapacity = c.capacity;
        SetLastError(0);
        EXPECT_EQ(Extract(c.member, "C:\\dest\\full.dll", c.compressed), -3);
        char module[272];
        int32_t line = 0;
        GetError(nullptr, module, &line);
        EXPECT_STREQ(module, c.module);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        EXPECT_FALSE(machine_.HostExists("dest/full.dll"));
    }
    crt::SetWriteFaultHook(nullptr);
}

// Guards CreateDirectoryPath's result and that the current drive and directory survive it.
TEST_F(ExtractTest, CreateDirectoryPathReportsExistenceAndKeepsTheCurrentDirectory)
{
    ASSERT_EQ(SetCurrentDirectory("C:\\dest"), TRUE);
    EXPECT_EQ(CreateDirectoryPath("C:\\dest\\x\\y"), 0);
    EXPECT_TRUE(machine_.HostExists("dest/x/y"));
    EXPECT_EQ(CreateDirectoryPath("C:\\dest\\x\\y"), 0);  // existing, with a backslash: success
    machine_.WriteHostFile("dest/plain", "a file");
    EXPECT_NE(CreateDirectoryPath("C:\\dest\\plain\\under a file"), 0);
    EXPECT_NE(CreateDirectoryPath("x"), 0);  // no backslash: just _mkdir, and it exists
    char cwd[260];
    ASSERT_NE(crt::_getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "C:\\dest");
    EXPECT_NE(CreateDirectoryPath(("C:\\" + std::string(300, 'd')).c_str()), 0);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

// Guards DestFilePath: the composition, and an over-long result refused instead of overrunning.
TEST(DestFilePath, ComposesAndRefusesOverlongPaths)
{
    DestDir = "C:\\Program Files\\Velmorix";
    EXPECT_STREQ(DestFilePath("Bin\\x.dll"), "C:\\Program Files\\Velmorix\\Bin\\x.dll");
    const std::string fits(259 - DestDir.GetLength() - 1, 'f');
    EXPECT_EQ(std::string(DestFilePath(fits.c_str())).size(), 259u);
    SetLastError(0);
    EXPECT_STREQ(DestFilePath((fits + "g").c_str()), "");
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    DestDir = "";
}

}  // namespace
