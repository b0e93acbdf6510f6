// Tests of loading the package index and looking members up: the format checks with their codes,
// exact skipping of member data, and the lookup rules (letter case, first of duplicates).
#include <gtest/gtest.h>

#include <string>

#include "ArchiveBytes.h"
#include "src/ErrorState.h"
#include "src/INSTOOL.h"
#include "tests/support/TempMachine.h"

namespace {

using namespace archive_test;
using vel::test::TempMachine;

struct Loaded {
    int result = -99;
    int32_t line = -1;
    PackageArchiveIndex index;
};

Loaded Load(const TempMachine& machine, const std::string& bytes)
{
    machine.WriteHostFile("pkg.exe", bytes);
    Loaded l;
    ClearError();
    l.result = LoadArchiveIndex("C:\\pkg.exe", l.index);
    GetError(nullptr, nullptr, &l.line);
    return l;
}

bool IsZero(const PackageArchiveIndex& a)
{
    return a.FirstMemberOffset == 0 && a.MemberCount == 0 && a.Names == nullptr && a.StoredSizes == nullptr &&
           a.FileTimes == nullptr && a.DataOffsets == nullptr;
}

const std::vector<TestMember> kThree = {
    {"Copy.scr", "1 payload.dll\n", {1, 2}},
    {"empty", "", {3, 4}},
    {"payload.dll", std::string(300, 'p'), {5, 6}},
};

// Guards the index contents: names, sizes, time stamps, and data offsets that come from skipping
// each member exactly (a member of stored size 0 ends where the next one begins).
TEST(ArchiveIndex, LoadsEveryMemberHeader)
{
    TempMachine machine;
    const std::string stub = "MZ stub";
    Loaded l = Load(machine, PackageBytes(kThree, stub));
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.index.FirstMemberOffset, stub.size());
    ASSERT_EQ(l.index.MemberCount, 3);
    uint32_t expected = static_cast<uint32_t>(stub.size());
    for (int i = 0; i < 3; ++i) {
        expected += static_cast<uint32_t>(12 + 4 + kThree[i].name.size() + 1 + 8 + 4);
        EXPECT_STREQ(l.index.Names[i], kThree[i].name.c_str());
        EXPECT_EQ(l.index.StoredSizes[i], kThree[i].stored.size());
        EXPECT_EQ(l.index.FileTimes[i].dwLowDateTime, kThree[i].time.dwLowDateTime);
        EXPECT_EQ(l.index.FileTimes[i].dwHighDateTime, kThree[i].time.dwHighDateTime);
        EXPECT_EQ(l.index.DataOffsets[i], expected);
        expected += static_cast<uint32_t>(kThree[i].stored.size());
    }
    FreeArchiveIndex(l.index);
    EXPECT_TRUE(IsZero(l.index));
    FreeArchiveIndex(l.index);  // a second release (start-up can do that) must be harmless
}

// Guards the lookup rules: without regard to case, the first of equal names wins, out-values are
// untouched on a miss, which is recorded as (-1, 120).
TEST(ArchiveIndex, FindsMembersWithoutCaseAndFirstOfDuplicates)
{
    TempMachine machine;
    std::vector<TestMember> members = kThree;
    members.push_back({"COPY.SCR", "second copy", {7, 8}});
    Loaded l = Load(machine, PackageBytes(members));
    ASSERT_EQ(l.result, 0);
    uint32_t offset = 0, size = 0;
    FILETIME time{};
    EXPECT_EQ(FindArchiveMember("copy.scr", l.index, &offset, &size, &time), 0);
    EXPECT_EQ(offset, l.index.DataOffsets[0]);
    EXPECT_EQ(size, kThree[0].stored.size());
    EXPECT_EQ(time.dwLowDateTime, 1u);
    EXPECT_EQ(FindArchiveMember("Copy.Scr", l.index, &offset, &size, &time), 0);
    EXPECT_EQ(time.dwLowDateTime, 1u);

    offset = size = 77;
    EXPECT_EQ(FindArchiveMember("Copy.sc", l.index, &offset, &size, &time), -1);
    EXPECT_EQ(offset, 77u);
    EXPECT_EQ(size, 77u);
    int32_t line = 0;
    EXPECT_EQ(GetError(nullptr, nullptr, &line), -1);
    EXPECT_EQ(line, 120);
    FreeArchiveIndex(l.index);
}

// Guards the empty archive: valid exactly when the offset points at the trailer.
TEST(ArchiveIndex, EmptyArchiveLoadsAndFindsNothing)
{
    TempMachine machine;
    Loaded l = Load(machine, PackageBytes({}));
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.index.MemberCount, 0);
    EXPECT_EQ(FindArchiveMember("Copy.scr", l.index, nullptr, nullptr, nullptr), -1);
    FreeArchiveIndex(l.index);

    std::string off = PackageBytes({});
    off[off.size() - 6] = static_cast<char>(off[off.size() - 6] - 1);  // offset one byte before the trailer
    EXPECT_EQ(Load(machine, off).result, -1);
}

// Guards the format checks: every kind of damage gives -1 at line 95 and an all-zero record,
// never an index (and never an allocation driven by a wild name length).
TEST(ArchiveIndex, DamagedArchivesFailWithFormatCode)
{
    TempMachine machine;
    const std::string good = PackageBytes(kThree);
    const size_t firstMember = std::string("MZ-stub-bytes").size();
    std::string noNul = PackageBytes({{"abc", "x"}});
    noNul[firstMember + 11] = 'X';  // marker without its NUL
    std::string wrongMarker = good;
    wrongMarker[firstMember] = 'a';
    std::string hugeName = good;
    hugeName.replace(firstMember + 12, 4, "\xF0\xFF\xFF\xFF", 4);
    std::string hugeSize = PackageBytes({{"a", "xyz"}});
    hugeSize.replace(firstMember + 12 + 4 + 2 + 8, 4, "\xFF\xFF\xFF\x7F", 4);
    std::string slack = good;
    slack.insert(slack.size() - 6, "!");
    std::string missing = good;
    missing.erase(missing.size() - 7, 1);
    std::string wrongCount = good;
    wrongCount[wrongCount.size() - 2] = 2;

    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"marker without NUL", noNul},
        {"wrong marker", wrongMarker},
        {"name length beyond the file", hugeName},
        {"stored size beyond the file", hugeSize},
        {"one byte of slack before the trailer", slack},
        {"one byte missing", missing},
        {"too few members counted", wrongCount},
        {"foreign text file", "just some text, no archive here at all\n"},
        {"shorter than a trailer", "MZ"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        Loaded l = Load(machine, c.bytes);
        EXPECT_EQ(l.result, -1) << c.label;
        EXPECT_EQ(l.line, 95) << c.label;
        EXPECT_TRUE(IsZero(l.index)) << c.label;
    }
}

// Guards truncation at any point: no prefix of a package ever loads as an index.
TEST(ArchiveIndex, NoTruncatedPackageLoads)
{
    TempMachine machine;
    const std::string good = PackageBytes(kThree);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Loaded l = Load(machine, good.substr(0, cut));
        EXPECT_TRUE(l.result == -1 || l.result == -3) << cut;
        EXPECT_TRUE(IsZero(l.index)) << cut;
    }
}

// Guards the seek of a 32-bit runtime: a first-member offset of 2^31 or more does not fit its
// `long`, so the seek fails (-3 at line 59) instead of succeeding and failing later at line 95.
TEST(ArchiveIndex, OffsetBeyondA32BitLongFailsTheSeek)
{
    TempMachine machine;
    for (const uint32_t offset : {0x80000000u, 0xFFFFFFF0u}) {
        std::string bytes = PackageBytes({{"a", "x"}});
        bytes.replace(bytes.size() - 6, 4, std::string{static_cast<char>(offset), static_cast<char>(offset >> 8),
                                                       static_cast<char>(offset >> 16), static_cast<char>(offset >> 24)});
        Loaded l = Load(machine, bytes);
        EXPECT_EQ(l.result, -3) << offset;
        EXPECT_EQ(l.line, 59) << offset;
        EXPECT_TRUE(IsZero(l.index)) << offset;
    }
}

// Guards the open failure: -3 at line 29 and the caller's record left as it was.
TEST(ArchiveIndex, MissingFileLeavesTheRecordAlone)
{
    TempMachine machine;
    PackageArchiveIndex index;
    index.MemberCount = 5;
    EXPECT_EQ(LoadArchiveIndex("C:\\no such package.exe", index), -3);
    int32_t line = 0;
    GetError(nullptr, nullptr, &line);
    EXPECT_EQ(line, 29);
    EXPECT_EQ(index.MemberCount, 5);
}

// Guards names stored without a NUL within their length: kept, cut at the length and terminated.
TEST(ArchiveIndex, NameWithoutNulIsBoundedByItsLength)
{
    TempMachine machine;
    std::string bytes = PackageBytes({{"abcd", "x"}, {"next", "y"}});
    const size_t nameAt = std::string("MZ-stub-bytes").size() + 16;
    bytes[nameAt + 4] = 'Z';  // the NUL of "abcd" overwritten
    Loaded l = Load(machine, bytes);
    ASSERT_EQ(l.result, 0);
    EXPECT_STREQ(l.index.Names[0], "abcdZ");
    EXPECT_STREQ(l.index.Names[1], "next");
    FreeArchiveIndex(l.index);
}

}  // namespace
