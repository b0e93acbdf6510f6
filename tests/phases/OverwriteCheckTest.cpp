// Tests of the overwrite decision: the three cases with their questions, dates and focus, the
// remembered "Ja für &alle" per case, the no-question flag, a missing member and a directory.
#include "src/install/OverwriteCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/afx/CTime.h"
#include "platform/win/WinFile.h"
#include "src/INSTOOL.h"
#include "src/install/COverwriteDlg.h"
#include "src/wizard/InstallContext.h"
#include "tests/afx/ScriptUi.h"
#include "tests/support/TempMachine.h"

namespace {

FILETIME FileTimeOf(std::time_t t)
{
    const uint64_t ticks = (static_cast<uint64_t>(t) + 11644473600ull) * 10000000ull;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The package member "a.dll" made at 5 March 2002, 9:07:30 local time.
const std::time_t PackageTime = CTime(2002, 3, 5, 9, 7, 30).GetTime();

class OverwriteCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine.MakeDir("Dest/dir.dll");
        m_time = FileTimeOf(PackageTime);
        m_archive.FirstMemberOffset = 1;
        m_archive.MemberCount = 1;
        m_archive.Names = m_names;
        m_archive.StoredSizes = &m_size;
        m_archive.FileTimes = &m_time;
        m_archive.DataOffsets = &m_offset;
        PackageArchive = m_archive;
        AnswerOlder = AnswerSame = AnswerNewer = AnswerNone;
    }
    void TearDown() override { PackageArchive = PackageArchiveIndex{}; }

    // An installed C:\Dest\<name> created `delta` seconds after the package's member.
    void Installed(const std::string& name, long delta)
    {
        machine.WriteHostFile("Dest/" + name, "old");
        const std::string path = "C:\\Dest\\" + name;
        ASSERT_TRUE(SetFileTimes(path.c_str(), FileTimeOf(PackageTime + delta)));
    }

    vel::test::TempMachine machine;

private:
    char m_name[6] = "A.DLL";
    char* m_names[1] = {m_name};
    uint32_t m_size = 0;
    uint32_t m_offset = 0;
    FILETIME m_time{};
    PackageArchiveIndex m_archive;
};

// Guards the three questions: the case by creation time to the second (one second older is
// older; an equal creation time is equal whatever the write time), each case's text with its
// dates (no leading zeros: 5.3.2002, 9:7), caption, initial focus, and the answer's effect.
TEST_F(OverwriteCheckTest, ThreeCasesAsked)
{
    Installed("older.dll", -1);
    Installed("same.dll", 0);
    Installed("newer.dll", 3600);
    HANDLE file = CreateFile("C:\\Dest\\same.dll", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const FILETIME later = FileTimeOf(PackageTime + 86400);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &later));
    CloseHandle(file);

    ScriptUi ui("dialog 160 click OK\n"
                "dialog 160 click CANCEL\n"
                "dialog 160 click CANCEL\n");
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\older.dll", "a.dll", nullptr, 0), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\same.dll", "a.dll", nullptr, 0), 1);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\newer.dll", "a.dll", nullptr, 0), 1);
    EXPECT_EQ(AnswerOlder.load(), AnswerYes);
    EXPECT_EQ(AnswerSame.load(), AnswerNo);
    EXPECT_EQ(AnswerNewer.load(), AnswerNo);

    const std::vector<std::string> shown = ui.Lines("show 160 \"Warnung\"");
    ASSERT_EQ(shown.size(), 3u) << ui.All();
    EXPECT_TRUE(shown[0].ends_with(" focus=160:1013")) << shown[0];
    EXPECT_TRUE(shown[1].ends_with(" focus=160:1")) << shown[1];
    EXPECT_TRUE(shown[2].ends_with(" focus=160:2")) << shown[2];
    const std::vector<std::string> texts = ui.Lines("control 160:1001 ");
    ASSERT_EQ(texts.size(), 3u) << ui.All();
    EXPECT_NE(texts[0].find("text=\"Die Datei C:\\\\Dest\\\\older.dll existiert bereits und ist älter als die Datei "
                            "in dieser Installation!\\n Installierte Datei wurde am 5.3.2002, 9:7.erstellt.\\nDie "
                            "Datei in dieser Installation wurde am 5.3.2002, 9:7 erstellt.\\n\\nÜberschreiben?\""),
              std::string::npos)
        << texts[0];
    EXPECT_NE(texts[1].find("text=\"Die installierte Datei C:\\\\Dest\\\\same.dll hat die selbe Datums- und "
                            "Zeitangaben wie die Datei in dieser Installation!\\n Beide Dateien wurden am  "
                            "5.3.2002, 9:7 erstellt.\\n\\nÜberschreiben?\""),
              std::string::npos)
        << texts[1];
    EXPECT_NE(texts[2].find("text=\"Die Datei C:\\\\Dest\\\\newer.dll existiert bereits, aber die Datei in dieser "
                            "Installation ist älter!\\n Installierte Datei wurde am 5.3.2002, 10:7 erstellt.\\nDie "
                            "Datei in dieser Installation wurde am 5.3.2002, 9:7 erstellt."),
              std::string::npos)
        << texts[2];
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

// Guards the remembered answer: "Ja für &alle" for one case replaces every later file of that
// case silently while the other cases are still asked, and a "&Nein" changes nothing later.
TEST_F(OverwriteCheckTest, YesToAllRememberedPerCase)
{
    Installed("older1.dll", -10);
    Installed("older2.dll", -20);
    Installed("same.dll", 0);
    Installed("newer1.dll", 10);
    Installed("newer2.dll", 20);
    ScriptUi ui("dialog 160 click 1013\n"   // older1: yes for all older files
                "dialog 160 click CANCEL\n"  // same: no
                "dialog 160 click CANCEL\n"  // newer1: no
                "dialog 160 click 1013\n"    // newer2: asked again, yes for all
                "dialog 160 click OK\n");    // same: still asked
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\older1.dll", "a.dll", nullptr, 0), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\older2.dll", "a.dll", nullptr, 0), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\same.dll", "a.dll", nullptr, 0), 1);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\newer1.dll", "a.dll", nullptr, 0), 1);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\newer2.dll", "a.dll", nullptr, 0), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\newer1.dll", "a.dll", nullptr, 0), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\older1.dll", "a.dll", nullptr, 0), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\same.dll", "a.dll", nullptr, 0), 0);
    EXPECT_EQ(ui.Lines("show 160 ").size(), 5u) << ui.All();
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

// Guards the cases without a question: the no-question flag replaces older and equal files and
// keeps a newer one, without a dialog and without touching the remembered answers; a missing
// member, a missing target and an existing directory as target.
TEST_F(OverwriteCheckTest, DecisionsWithoutQuestion)
{
    Installed("older.dll", -1);
    Installed("same.dll", 0);
    Installed("newer.dll", 1);
    ScriptUi ui("");
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\older.dll", "a.dll", nullptr, 2), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\same.dll", "a.dll", nullptr, 2), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\newer.dll", "a.dll", nullptr, 2), 1);
    EXPECT_EQ(AnswerOlder.load() + AnswerSame.load() + AnswerNewer.load(), 0);

    EXPECT_EQ(CheckOverwrite("C:\\Dest\\older.dll", "b.dll", nullptr, 0), -1);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\none.dll", "a.dll", nullptr, 0), 0);
    EXPECT_EQ(CheckOverwrite("C:\\Dest\\dir.dll", "a.dll", nullptr, 0), -1);
    EXPECT_TRUE(ui.Lines("show").empty()) << ui.All();
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

// Guards the time difference: whole seconds of local time, installed minus package.
TEST(CompareFileTimes, WholeSecondsLaterMinusEarlier)
{
    const FILETIME a = FileTimeOf(PackageTime);
    FILETIME b = FileTimeOf(PackageTime + 5);
    EXPECT_EQ(CompareFileTimes(a, b), 5);
    EXPECT_EQ(CompareFileTimes(b, a), -5);
    b.dwLowDateTime += 9999999;  // 0.9999999 s more is still the same second
    EXPECT_EQ(CompareFileTimes(a, b), 5);
    // Seventy years apart is more than a 32-bit long holds: the sign of the difference must survive it.
    const long long seventyYears = 70LL * 365 * 24 * 3600;
    const FILETIME later = FileTimeOf(PackageTime + seventyYears);
    EXPECT_EQ(CompareFileTimes(a, later), seventyYears);
    EXPECT_EQ(CompareFileTimes(later, a), -seventyYears);
}

}  // namespace
