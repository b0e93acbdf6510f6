// Tests of the uninstall script writer: the header and records byte for byte, the flush of every
// record, a second opening and the failures of the opening.
#include "src/uninstall/UninstallScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/win/Crt.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"
#include "src/wizard/InstallContext.h"
#include "tests/support/TempMachine.h"

namespace {

class UninstallScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine.MakeDir("Work");
        machine.MakeDir("Dest");
        DestDir = "C:\\Dest";
        ModuleName = "My Module";
        ModuleVersion = "1.2.3 (build 7)";
        ModuleRegPath = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\mymod";
        ModuleSharedRegPath = "HKEY_LOCAL_MACHINE\\Software\\Velmorix\\Shared\\R15.0\\mymod";
    }
    void TearDown() override
    {
        if (UninstallScriptFile != nullptr)
            crt::fclose(UninstallScriptFile);
        UninstallScriptFile = nullptr;
        UninstallScriptPath.Empty();
    }

    // Opens the script from an "Uninstal.txt" with the given bytes and returns the date line that
    // the opening wrote, as it must read for the local time of that moment (either second
    // around the call, in case the clock ticked).
    int Open(const std::string& uninstalTxt, std::string* dateLine = nullptr)
    {
        machine.WriteHostFile("Work/Uninstal.txt", uninstalTxt);
        SYSTEMTIME before{};
        GetLocalTime(&before);
        const int result = OpenUninstallScript("C:\\Work\\Uninstal.txt");
        SYSTEMTIME after{};
        GetLocalTime(&after);
        if (dateLine != nullptr) {
            const std::string bytes = machine.ReadHostFile("Dest/mymod/data/mymod.uns");
            *dateLine = DateLine(before);
            if (bytes.find(*dateLine) == std::string::npos)
                *dateLine = DateLine(after);
        }
        return result;
    }

    static std::string DateLine(const SYSTEMTIME& t)
    {
        char line[80];
        std::snprintf(line, sizeof(line), "; Installation started %d.%d.%d at %d:%d:%d", t.wDay, t.wMonth, t.wYear,
                      t.wHour, t.wMinute, t.wSecond);
        return line;
    }

    // The header after the lines copied from "Uninstal.txt", with CR LF line breaks.
    static std::string HeaderTail(const std::string& dateLine)
    {
        return ";\r\n" + dateLine +
               "\r\n;; Application name (code 3)\r\n3@My Module\r\n"
               "; Version - must be same as in the registry (code 4)\r\n4@1.2.3 (build 7)\r\n"
               "; Location in the registry (code 5)\r\n5@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\mymod\r\n"
               "; Location in the shared registry (code 8)\r\n"
               "8@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\Shared\\R15.0\\mymod\r\n;\r\n";
    }

    std::string Script() const { return machine.ReadHostFile("Dest/mymod/data/mymod.uns"); }

    vel::test::TempMachine machine;
};

const char* const FirstLine = "mymod\\data\\mymod.uns\n";

// Guards the header of a script with no records: the directory of the script is created, the
// third line is ";" when "Uninstal.txt" has only its first line, and the header ends with the ";"
// line and its line break. The directories made for the script follow as its first records (a
// rollback removes them, and only them). Written to the disk at once, so a setup killed now
// leaves it whole; with the directories there already, the header alone.
TEST_F(UninstallScriptTest, HeaderOnly)
{
    std::string date;
    ASSERT_EQ(Open(FirstLine, &date), 0);
    EXPECT_EQ(UninstallScriptPath, std::string("C:\\Dest\\mymod\\data\\mymod.uns"));
    EXPECT_EQ(Script(), ";Velmorix Uninstall Script File\r\n@1 0 0\r\n" + HeaderTail(date) +
                            "\r\n6 0@C:\\Dest\\mymod\r\n6 0@C:\\Dest\\mymod\\data");
    ASSERT_EQ(Open(FirstLine, &date), 0);
    EXPECT_EQ(Script(), ";Velmorix Uninstall Script File\r\n@1 0 0\r\n" + HeaderTail(date));
}

// Guards the records byte for byte: one empty line before the first, no line break after the last,
// the file flag reduced to its shared bit, the value flag kept unmasked, a value's record after
// the note on what it was; the lines of
// "Uninstal.txt" copied (CR LF read as LF, a line of more than 510 characters as several lines).
// Every record is on the disk as soon as it is written, while the stream is still open.
TEST_F(UninstallScriptTest, RecordsOfEveryCode)
{
    const std::string longLine(600, 'x');
    std::string date;
    ASSERT_EQ(Open(std::string(FirstLine) + "; comment one\r\n" + longLine + "\n;last without line end", &date), 0);
    const std::string header = ";Velmorix Uninstall Script File\r\n@1 0 0\r\n; comment one\r\n" +
                               std::string(510, 'x') + "\r\n" + std::string(90, 'x') + "\r\n;last without line end\r\n" +
                               HeaderTail(date) + "\r\n6 0@C:\\Dest\\mymod\r\n6 0@C:\\Dest\\mymod\\data";
    ASSERT_EQ(Script(), header);

    struct Record {
        int (*write)();
        const char* bytes;
    } records[] = {
        {[] { return LogRegValue("HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\mymod", "version", 0); },
         "\r\n;rollback value none\r\n1 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\mymod=version"},
        {[] { return LogRegValue("HKEY_CURRENT_USER\\Software\\X", "Owner_Name", 2); },
         "\r\n;rollback value none\r\n1 2@HKEY_CURRENT_USER\\Software\\X=Owner_Name"},
        {[] { return LogDirectory("C:\\Dest\\mymod"); }, "\r\n6 0@C:\\Dest\\mymod"},
        {[] { return LogInstalledFile("C:\\Dest\\mymod\\a.dll", 0); }, "\r\n0 0@C:\\Dest\\mymod\\a.dll"},
        {[] { return LogInstalledFile("C:\\Dest\\mymod\\b.dll", 3); }, "\r\n0 1@C:\\Dest\\mymod\\b.dll"},
        {[] { return LogInstalledFile("C:\\Dest\\mymod\\c.dll", 2); }, "\r\n0 0@C:\\Dest\\mymod\\c.dll"},
        {[] { return LogInstalledFile("C:\\WINDOWS\\SYSTEM32\\d.dll", 7); }, "\r\n0 1@C:\\WINDOWS\\SYSTEM32\\d.dll"},
        {[] { return LogRegKey("HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\mymod\\Sub"); },
         "\r\n7 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\mymod\\Sub"},
    };
    std::string expected = header;
    for (const Record& record : records) {
        EXPECT_EQ(record.write(), 0);
        expected += record.bytes;
        EXPECT_EQ(Script(), expected) << "after " << record.bytes;
    }
    EXPECT_EQ(crt::fclose(UninstallScriptFile), 0);
    UninstallScriptFile = nullptr;
    EXPECT_EQ(Script(), expected);
}

// Guards the rollback notes: written as comment lines right before their record, in the same
// write, and taken out of the closed script of a finished installation (header lines of
// "Uninstal.txt" that look like notes stay: they are not in the record section).
TEST_F(UninstallScriptTest, RollbackNotesGoBeforeTheirRecordAndLeaveTheFinishedScript)
{
    std::string date;
    ASSERT_EQ(Open(std::string(FirstLine) + ";rollback kept\n", &date), 0);
    const std::string header = Script();
    ASSERT_EQ(LogInstalledFile("C:\\Dest\\kept.dll", 1, {"kept", "count 3"}), 0);
    ASSERT_EQ(LogInstalledFile("C:\\Dest\\new.dll", 0), 0);
    EXPECT_EQ(Script(), header + "\r\n;rollback kept\r\n;rollback count 3\r\n0 1@C:\\Dest\\kept.dll"
                                 "\r\n0 0@C:\\Dest\\new.dll");
    EXPECT_EQ(crt::fclose(UninstallScriptFile), 0);
    UninstallScriptFile = nullptr;
    EXPECT_EQ(RemoveRollbackNotes(), 0);
    EXPECT_EQ(Script(), header + "\r\n0 1@C:\\Dest\\kept.dll\r\n0 0@C:\\Dest\\new.dll");
    EXPECT_NE(header.find(";rollback kept\r\n"), std::string::npos);
    EXPECT_FALSE(machine.HostExists("Dest/mymod/data/mymod.uns~"));
}

// Guards the finished script when its notes cannot be taken out (the file it is rewritten into
// cannot be made): the script stays whole, notes and all, and the failure is reported; it is
// never left cut short.
TEST_F(UninstallScriptTest, ScriptStaysWholeWhenItsNotesCannotBeTakenOut)
{
    ASSERT_EQ(Open(FirstLine), 0);
    ASSERT_EQ(LogInstalledFile("C:\\Dest\\kept.dll", 1, {"kept"}), 0);
    EXPECT_EQ(crt::fclose(UninstallScriptFile), 0);
    UninstallScriptFile = nullptr;
    const std::string before = Script();
    machine.MakeDir("Dest/mymod/data/mymod.uns~");
    EXPECT_EQ(RemoveRollbackNotes(), -1);
    EXPECT_EQ(Script(), before);
}

// Guards the writers while no script is open: nothing is written anywhere and each returns -1.
TEST_F(UninstallScriptTest, WritersWithoutScript)
{
    EXPECT_EQ(LogInstalledFile("C:\\a", 1), -1);
    EXPECT_EQ(LogRegValue("HKEY_USERS\\x", "v", 1), -1);
    EXPECT_EQ(LogDirectory("C:\\d"), -1);
    EXPECT_EQ(LogRegKey("HKEY_USERS\\x"), -1);
}

// Guards the second opening (Back from the user page): the first stream is closed, and nothing of
// the first pass reaches the new file, not even when every stream is closed at the end of the run.
TEST_F(UninstallScriptTest, SecondOpeningStartsAfresh)
{
    ASSERT_EQ(Open(FirstLine), 0);
    LogDirectory("C:\\Dest\\first");
    std::string date;
    ASSERT_EQ(Open(FirstLine, &date), 0);
    LogDirectory("C:\\Dest\\second");
    EXPECT_EQ(crt::_fcloseall(), 1);
    UninstallScriptFile = nullptr;
    EXPECT_EQ(Script(), ";Velmorix Uninstall Script File\r\n@1 0 0\r\n" + HeaderTail(date) + "\r\n6 0@C:\\Dest\\second");
}

// Guards the failures of the opening: -1 and no script for a missing or empty "Uninstal.txt", a
// directory that cannot be made (a file is in its way) and a script file that cannot be created.
TEST_F(UninstallScriptTest, OpeningFailures)
{
    EXPECT_EQ(OpenUninstallScript("C:\\Work\\Missing.txt"), -1);
    EXPECT_EQ(Open(""), -1);
    EXPECT_EQ(UninstallScriptFile, nullptr);

    machine.WriteHostFile("Dest/blocker", "file");
    EXPECT_EQ(Open("blocker\\data\\x.uns\n"), -1);
    EXPECT_EQ(UninstallScriptFile, nullptr);

    machine.MakeDir("Dest/mymod/data/mymod.uns");
    EXPECT_EQ(Open(FirstLine), -1);
    EXPECT_EQ(UninstallScriptFile, nullptr);
    EXPECT_EQ(UninstallScriptPath, std::string("C:\\Dest\\mymod\\data\\mymod.uns"));
}

// Guards a header that cannot reach the disk (a full disk): no script that the uninstaller could
// not read is reported as created; the opening gives -1 and the writers write nothing.
TEST_F(UninstallScriptTest, HeaderOnAFullDisk)
{
    crt::SetWriteFaultHook([](const char* path, long long, size_t) -> DWORD {
        const std::string name(path);
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".uns") == 0 ? ERROR_DISK_FULL : 0;
    });
    const int result = Open(FirstLine);
    crt::SetWriteFaultHook(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(UninstallScriptFile, nullptr);
    EXPECT_EQ(LogDirectory("C:\\Dest\\mymod"), -1);
}

}  // namespace
