// veluninstall on handwritten scripts: what it removes, counts down and keeps, its refusals, switches and exit codes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/uninstall/UninstallFixture.h"

namespace {

using vel::test::ScriptText;
using vel::test::SharedDlls;

class VeluninstallTest : public vel::test::UninstallFixture {
protected:
    void WriteScript(const std::vector<std::string>& records)
    {
        machine.MakeDir("Mod");
        machine.WriteHostFile("Mod/mod.uns", ScriptText(records));
    }
};

// Guards the core of a removal: every kind of record acts, a directory or key goes only when
// empty, and a parent recorded before its children still goes (deeper items first).
TEST_F(VeluninstallTest, RemovesFilesValuesAndEmptyContainersDeeperFirst)
{
    machine.MakeDir("Mod/sub/deeper");
    machine.WriteHostFile("Mod/sub/deeper/a.txt", "a");
    machine.WriteHostFile("Mod/b.txt", "b");
    machine.MakeDir("Keep");
    machine.WriteHostFile("Keep/foreign.txt", "not ours");
    MakeKey("Software\\DemoMod\\Sub\\Deeper");
    SetString("Software\\DemoMod\\Sub", "Val", "x");
    SetString("Software\\DemoMod", "Other", "not ours");
    SetString("Software\\Empty", "", "default value");
    WriteScript({
        "6 0@C:\\Mod\\sub",  // parents recorded first, as the directory script writes them
        "6 0@C:\\Mod\\sub\\deeper",
        "6 0@C:\\Keep",
        "7 0@HKEY_LOCAL_MACHINE\\Software\\DemoMod",
        "7 0@HKEY_LOCAL_MACHINE\\Software\\DemoMod\\Sub",
        "7 0@hkey_local_machine\\software\\demomod\\sub\\deeper",
        "0 0@C:\\Mod\\sub\\deeper\\a.txt",
        "0 0@C:\\Mod\\b.txt",
        "0 0@C:\\Mod\\gone already.txt",
        "1 0@HKEY_LOCAL_MACHINE\\Software\\DemoMod\\Sub=Val",
        "1 0@HKEY_LOCAL_MACHINE\\Software\\Empty=",
        "7 0@HKEY_LOCAL_MACHINE\\Software\\Empty",
        "1 0@HKEY_LOCAL_MACHINE\\Software\\Missing=Name",
    });
    const vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns /a");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");  // "/a" is silent
    EXPECT_FALSE(machine.HostExists("Mod/sub"));
    EXPECT_FALSE(machine.HostExists("Mod/b.txt"));
    EXPECT_TRUE(machine.HostExists("Keep/foreign.txt"));
    EXPECT_TRUE(machine.HostExists("Mod/mod.uns"));  // only a rollback removes the script
    EXPECT_FALSE(KeyExists("Software\\DemoMod\\Sub"));
    EXPECT_TRUE(KeyExists("Software\\DemoMod"));  // holds a value that is not ours
    EXPECT_TRUE(ValueExists("Software\\DemoMod", "Other"));
    EXPECT_FALSE(KeyExists("Software\\Empty"));
}

// Guards the shared-file table: two modules share a file; removing the first only counts
// down, removing the second removes file and count. A missing count stands for one user.
TEST_F(VeluninstallTest, SharedFilesAreCountedDown)
{
    machine.MakeDir("Common");
    machine.WriteHostFile("Common/shared.dll", "dll");
    machine.WriteHostFile("Common/uncounted.dll", "dll");
    SetDword(SharedDlls, "C:\\Common\\shared.dll", 2);
    WriteScript({"0 1@C:\\Common\\shared.dll", "0 1@C:\\Common\\uncounted.dll"});

    vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns /a");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(machine.HostExists("Common/shared.dll"));
    EXPECT_EQ(Dword(SharedDlls, "C:\\Common\\shared.dll"), 1u);
    EXPECT_FALSE(machine.HostExists("Common/uncounted.dll"));

    run = Uninstall("C:\\Mod\\mod.uns /a");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(machine.HostExists("Common/shared.dll"));
    EXPECT_FALSE(ValueExists(SharedDlls, "C:\\Common\\shared.dll"));
    EXPECT_TRUE(KeyExists(SharedDlls));  // the system's table itself stays
}

// Guards the rollback notes of a shared file: /f leaves a kept file, puts a saved one back from its
// copy, and sets the count back to what it was before (a file found without a count was counted
// as 2; a raise that never happened, the setup being killed first, is left alone; a count another
// installation raised meanwhile keeps its part, and then a new file stays for it). A removal
// without /f reads no notes: the file and this installation's count go as always.
TEST_F(VeluninstallTest, RollbackNotesSetSharedFilesBack)
{
    struct Case {
        const char* name;
        std::vector<std::string> notes;
        const char* contentsNow;
        std::optional<DWORD> countNow;
        const char* rollbackSwitch;
        const char* contentsAfter;  // nullptr: the file is gone
        std::optional<DWORD> countAfter;
    } cases[] = {
        {"kept, counted", {";rollback kept", ";rollback count 3"}, "theirs", 4, "/f", "theirs", 3},
        {"kept, raise never happened", {";rollback kept", ";rollback count 3"}, "theirs", 3, "/f", "theirs", 3},
        {"saved, without a count", {";rollback saved C:\\Work\\copy.sav", ";rollback count none"}, "ours", 2, "/f", "old",
         std::nullopt},
        {"new, count of a stale owner", {";rollback count 1"}, "ours", 2, "/f", nullptr, 1},
        {"new, counted meanwhile by another", {";rollback count none"}, "ours", 2, "/f", "ours", 1},
        {"kept, removed by the user", {";rollback kept", ";rollback count 3"}, "theirs", 1, "/a", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.MakeDir("Common");
        machine.MakeDir("Work");
        machine.WriteHostFile("Common/shared.dll", c.contentsNow);
        machine.WriteHostFile("Work/copy.sav", "old");
        HKEY h = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, SharedDlls, 0, KEY_SET_VALUE, &h) == 0) {
            RegDeleteValue(h, "C:\\Common\\shared.dll");
            RegCloseKey(h);
        }
        if (c.countNow)
            SetDword(SharedDlls, "C:\\Common\\shared.dll", *c.countNow);
        std::vector<std::string> lines = c.notes;
        lines.push_back("0 1@C:\\Common\\shared.dll");
        WriteScript(lines);
        const vel::test::UninstallRun run = Uninstall(std::string("C:\\Mod\\mod.uns ") + c.rollbackSwitch);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (c.contentsAfter != nullptr)
            EXPECT_EQ(machine.ReadHostFile("Common/shared.dll"), c.contentsAfter);
        else
            EXPECT_FALSE(machine.HostExists("Common/shared.dll"));
        EXPECT_EQ(Dword(SharedDlls, "C:\\Common\\shared.dll"), c.countAfter);
    }
}

// Guards the one registry transaction per run: uninstallers of several modules running at the
// same time each count the shared file and value down once, so together they reach 0.
TEST_F(VeluninstallTest, SimultaneousRemovalsLoseNoCount)
{
    constexpr int Modules = 4;
    constexpr int Values = 150;  // enough work per run for the runs to overlap
    const std::string own = "Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\MAIN";
    const std::string shared = "SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\DEFAULT_SET\\MAIN";
    machine.MakeDir("Common");
    machine.WriteHostFile("Common/shared.dll", "dll");
    SetDword(SharedDlls, "C:\\Common\\shared.dll", Modules);
    std::vector<std::string> records = {"0 1@C:\\Common\\shared.dll"};
    RegBeginTransaction();
    for (int v = 0; v < Values; ++v) {
        const std::string name = "Value" + std::to_string(v);
        SetString(own, name, "x");
        SetDword(shared, name, Modules);
        records.push_back("1 1@HKEY_LOCAL_MACHINE\\" + own + "=" + name);
    }
    RegEndTransaction(TRUE);
    const std::string script = ScriptText(records);
    std::vector<pid_t> runs;
    for (int i = 0; i < Modules; ++i) {
        machine.MakeDir("Mod" + std::to_string(i));
        machine.WriteHostFile("Mod" + std::to_string(i) + "/mod.uns", script);
    }
    for (int i = 0; i < Modules; ++i)
        runs.push_back(Start("C:\\Mod" + std::to_string(i) + "\\mod.uns /a", {}, "", i));
    for (int i = 0; i < Modules; ++i) {
        const vel::test::UninstallRun run = Finish(runs[static_cast<size_t>(i)], i);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    EXPECT_FALSE(machine.HostExists("Common/shared.dll"));
    EXPECT_FALSE(ValueExists(SharedDlls, "C:\\Common\\shared.dll"));
    int left = 0;
    for (int v = 0; v < Values; ++v)
        left += ValueExists(own, "Value" + std::to_string(v)) ? 1 : 0;
    EXPECT_EQ(left, 0);
}

// Guards shared values: the count lives under the shared twin of the key (header lines 5 and
// 8), the value stays while other modules count it, and the count keys the setup made go
// with the last count. A shared value outside the module's tree is its own count.
TEST_F(VeluninstallTest, SharedValuesAreCountedDownUnderTheSharedRegistry)
{
    const std::string own = "Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\Languages";
    const std::string count = "SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\DEFAULT_SET\\Languages";
    SetString(own, "ENG", "English");
    SetDword(count, "ENG", 2);
    SetDword("Software\\Plain", "Counted", 2);
    // A shared value below the module's own key: its count lies below the module's shared key.
    const std::string ownSub = "Software\\Velmorix\\R15.0\\ACAD-1\\Modules\\DemoMod\\Sub";
    const std::string countSub = "SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\Modules\\DemoMod\\Sub";
    SetString(ownSub, "X", "x");
    SetDword(countSub, "X", 2);
    WriteScript({
        "1 1@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\DEFAULT_SET\\Languages=ENG",
        "1 1@HKEY_LOCAL_MACHINE\\Software\\Plain=Counted",
        "1 1@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\ACAD-1\\Modules\\DemoMod\\Sub=X",
    });

    vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns /a");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ValueExists(own, "ENG"));
    EXPECT_EQ(Dword(count, "ENG"), 1u);
    EXPECT_EQ(Dword("Software\\Plain", "Counted"), 1u);

    run = Uninstall("C:\\Mod\\mod.uns /a");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(ValueExists(own, "ENG"));
    EXPECT_FALSE(ValueExists(count, "ENG"));
    // The emptied count key lies outside the module's own shared key (line 8), in the core's
    // shared tree, where it may have been before this module: it stays.
    EXPECT_TRUE(KeyExists(count));
    // Below the module's own shared key the emptied count keys go, up to and with that key.
    EXPECT_FALSE(ValueExists(ownSub, "X"));
    EXPECT_FALSE(KeyExists("SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\Modules\\DemoMod"));
    EXPECT_TRUE(KeyExists("SOFTWARE\\Velmorix\\SharedReg\\R15.0\\ACAD-1\\Modules"));
    EXPECT_FALSE(ValueExists("Software\\Plain", "Counted"));
}

// Guards the rule that bad records are never acted on, while the good ones still are.
TEST_F(VeluninstallTest, RecordsNamingRootsOrBadPathsAreReportedAndSkipped)
{
    machine.WriteHostFile("good.txt", "x");
    SetString("Software\\Top", "v", "x");
    const std::vector<std::string> bad = {
        "0 0@C:\\",
        "6 0@C:\\Mod\\..",
        "6 0@C:",
        "0 0@relative\\file.txt",
        "0 0@C:\\bad|name.txt",
        "7 0@HKEY_LOCAL_MACHINE\\",
        "7 0@HKEY_LOCAL_MACHINE",
        "7 0@HKEY_CURRENT_CONFIG\\Software",
        "7 0@NOROOT\\Software",
        "1 0@HKEY_USERS\\=Name",
        "7 0@HKEY_LOCAL_MACHINE\\Software\\\\Twice",
    };
    std::vector<std::string> records = bad;
    records.push_back("0 0@C:\\good.txt");
    records.push_back("1 0@HKEY_LOCAL_MACHINE\\Software\\Top=v");
    WriteScript(records);
    const vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns /f");
    EXPECT_EQ(run.exitCode % 2, 1);
    EXPECT_EQ(Lines(run.err), bad.size() + 1) << run.err;  // one line each, and one that the script is kept
    EXPECT_NE(run.err.find("names a drive root"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("names a predefined registry root"), std::string::npos) << run.err;
    EXPECT_FALSE(machine.HostExists("good.txt"));
    EXPECT_FALSE(ValueExists("Software\\Top", "v"));
    EXPECT_TRUE(KeyExists("Software"));
    EXPECT_TRUE(machine.HostExists("Mod/mod.uns"));
}

// Guards the failure report: what cannot be removed gives an odd exit code and one line each;
// a recorded value that is not there (its write failed) is gone already, even in a key that
// cannot be written.
TEST_F(VeluninstallTest, ItemsThatCannotBeRemovedGiveAnOddCodeAndOneLineEach)
{
    machine.MakeDir("Locked");
    machine.WriteHostFile("Locked/a.txt", "x");
    ASSERT_TRUE(SetFileAttributes("C:\\Locked", FILE_ATTRIBUTE_READONLY));
    machine.WriteHostFile("free.txt", "x");
    SetString("Software\\Denied", "v", "x");
    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Denied", FALSE), 0L);
    WriteScript({"0 0@C:\\Locked\\a.txt", "1 0@HKEY_LOCAL_MACHINE\\Software\\Denied=v",
                 "1 0@HKEY_LOCAL_MACHINE\\Software\\Denied=never written", "0 0@C:\\free.txt"});
    const vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns /a");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err), 2u) << run.err;
    EXPECT_NE(run.err.find("C:\\Locked\\a.txt"), std::string::npos);
    EXPECT_NE(run.err.find("Software\\Denied\\v"), std::string::npos);
    EXPECT_FALSE(machine.HostExists("free.txt"));
    EXPECT_TRUE(ValueExists("Software\\Denied", "v"));
    RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Denied", TRUE);
    SetFileAttributes("C:\\Locked", FILE_ATTRIBUTE_NORMAL);
}

// Guards the refusals: a file that is no uninstall script, or a damaged one, removes nothing
// (not even the records before the damage) and says why, naming the file.
TEST_F(VeluninstallTest, DamagedScriptsAndOtherFilesAreRefused)
{
    const std::string good = ScriptText({"0 0@C:\\victim.txt"});
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text file", "hello world\r\n0 0@C:\\victim.txt", "not an uninstall script"},
        {"other format", ";Velmorix Uninstall Script File\r\n@2 0 0\r\n", "format"},
        {"bad record", ScriptText({"0 0@C:\\victim.txt", "garbage", "0 0@C:\\x.txt"}), "line 17"},
        {"unknown code", ScriptText({"0 0@C:\\victim.txt", "9 0@C:\\x.txt", "0 0@C:\\y.txt"}), "record code 9"},
        {"value without name", ScriptText({"0 0@C:\\victim.txt", "1 0@HKEY_LOCAL_MACHINE\\X", "0 0@C:\\y"}), "\"=\""},
        {"header damaged", ";Velmorix Uninstall Script File\r\n@1 0 0\r\n; Installation started 1.1.2000 at 1:1:1\r\nzzz\r\n3@x\r\n",
         "header entry"},
        {"NUL byte", good.substr(0, 40) + std::string(1, '\0') + good.substr(40), "NUL"},
    };
    machine.MakeDir("Mod");
    for (const auto& c : cases) {
        machine.WriteHostFile("victim.txt", "x");
        machine.WriteHostFile("Mod/mod.uns", c.bytes);
        const vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns /f");
        EXPECT_EQ(run.exitCode, 3) << c.what;
        EXPECT_EQ(Lines(run.err), 1u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("C:\\Mod\\mod.uns"), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.what << ": " << run.err;
        EXPECT_TRUE(machine.HostExists("victim.txt")) << c.what;
        EXPECT_TRUE(machine.HostExists("Mod/mod.uns")) << c.what;
    }
    // A pipe is refused without being opened (the open waited for a writer for ever).
    ASSERT_EQ(mkfifo(machine.Host("Mod/pipe.uns").c_str(), 0600), 0);
    const vel::test::UninstallRun pipe = Uninstall("C:\\Mod\\pipe.uns /a");
    EXPECT_EQ(pipe.exitCode, 3);
    EXPECT_NE(pipe.err.find("C:\\Mod\\pipe.uns: it is not a regular file"), std::string::npos) << pipe.err;
    const vel::test::UninstallRun missing = Uninstall("C:\\Mod\\none.uns /a");
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
    const struct {
        const char* arguments;
        const char* reason;
    } usage[] = {{"", "no uninstall script"}, {"/f", "no uninstall script"}, {"C:\\Mod\\mod.uns /x", "unknown switch"}};
    for (const auto& u : usage) {
        const vel::test::UninstallRun run = Uninstall(u.arguments);
        EXPECT_EQ(run.exitCode, 3) << u.arguments;
        EXPECT_NE(run.err.find(u.reason), std::string::npos) << run.err;
    }
}

// Guards the rollback switch: silent, and the script with the recorded directories above it goes
// too; an empty directory the script does not record was there before the installation and stays
// (it once took the core's directory along).
TEST_F(VeluninstallTest, RollbackRemovesTheScriptAndTheRecordedDirectoriesAboveIt)
{
    machine.MakeDir("Dest dir/mod/data");
    machine.WriteHostFile("Dest dir/mod/a.txt", "a");
    machine.WriteHostFile("Dest dir/mod/data/mod.uns",
                          ScriptText({"6 0@C:\\Dest dir\\mod\\data", "0 0@C:\\Dest dir\\mod\\a.txt"}));
    const vel::test::UninstallRun run = Uninstall("C:\\Dest dir\\mod\\data\\mod.uns /f");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_FALSE(machine.HostExists("Dest dir/mod/data"));
    EXPECT_TRUE(machine.HostExists("Dest dir/mod"));
}

// Guards a relative script path: it is taken from the directory the uninstaller starts in,
// although the uninstaller then leaves that directory (it may be one it removes).
TEST_F(VeluninstallTest, RelativeScriptPathIsTakenFromTheStartDirectory)
{
    machine.MakeDir("Mod/data");
    machine.WriteHostFile("Mod/data/a.txt", "a");
    WriteScript({"0 0@C:\\Mod\\data\\a.txt", "6 0@C:\\Mod\\data"});
    const vel::test::UninstallRun run = Uninstall("..\\mod.uns /f", {}, machine.Host("Mod/data"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(machine.HostExists("Mod/data"));
    EXPECT_FALSE(machine.HostExists("Mod/mod.uns"));
    EXPECT_TRUE(machine.HostExists("Mod"));  // directly below the drive root: stays
}

// Guards the user's removal: one question through the user-interface backends, naming the
// module; No removes nothing; Yes removes with a progress line per item.
TEST_F(VeluninstallTest, UserRemovalAsksOnceAndShowsProgress)
{
    machine.WriteHostFile("a.txt", "a");
    machine.WriteHostFile("b.txt", "b");
    // The script lies in a directory it records (Mod\data), below one it does not (Mod).
    machine.MakeDir("Mod/data");
    machine.WriteHostFile("Mod/data/mod.uns",
                          ScriptText({"6 0@C:\\Mod\\data", "0 0@C:\\a.txt", "0 0@C:\\b.txt"}, "Demo M\xF6" "dul"));
    const std::string answers = machine.Root() + "/answers.txt";
    const std::string transcript = machine.Root() + "/transcript.txt";
    const std::vector<std::string> env = {"VELMORIX_UI=script:" + answers, "VELMORIX_TRANSCRIPT=" + transcript};

    std::ofstream(answers) << "box \"Demo M\xC3\xB6" "dul\" caption \"Deinstallation\" NO\n";
    vel::test::UninstallRun run = Uninstall("\"C:\\Mod\\data\\mod.uns\"", env);
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_TRUE(machine.HostExists("a.txt"));

    std::ofstream(answers) << "box \"Demo M\xC3\xB6" "dul ver. 1 0 3 Win32 R15.0\" YES\n"
                              "box caption \"Uninstall\" OK\n";
    run = Uninstall("C:\\Mod\\data\\mod.uns", env);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(machine.HostExists("a.txt"));
    EXPECT_FALSE(machine.HostExists("b.txt"));
    // Everything went, so the script goes too, with the recorded directory it alone kept;
    // the directory above, which it does not record, stays.
    EXPECT_FALSE(machine.HostExists("Mod/data"));
    EXPECT_TRUE(machine.HostExists("Mod"));
    EXPECT_NE(run.out.find("removed file C:\\a.txt\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("removed file C:\\b.txt\n"), std::string::npos) << run.out;
    const std::string shown = Slurp(transcript);
    EXPECT_NE(shown.find("box owner=none flags=0x24 caption=\"Deinstallation\""), std::string::npos) << shown;
}

// Guards the end of a user's removal: it closed its progress without a word.
// One box says that the module was removed, or that something is left, in the
// language of the machine's user interface (German, else English).
TEST_F(VeluninstallTest, UserRemovalEndsWithOneBoxInTheMachinesLanguage)
{
    const std::string answers = machine.Root() + "/answers.txt";
    const std::string transcript = machine.Root() + "/transcript.txt";
    const std::vector<std::string> env = {"VELMORIX_UI=script:" + answers, "VELMORIX_TRANSCRIPT=" + transcript};
    struct Case {
        const char* language;  // InstallLanguage; null: none
        bool complete;
        const char* box;
    } cases[] = {
        {nullptr, true,
         "flags=0x40 caption=\"Uninstall\" text=\"The module Demo ver. 1 0 3 Win32 R15.0 was removed from your "
         "computer.\""},
        {"0407", true,
         "flags=0x40 caption=\"Deinstallation\" text=\"Das Modul Demo ver. 1 0 3 Win32 R15.0 wurde von Ihrem Computer "
         "entfernt.\""},
        {"0407", false,
         "flags=0x30 caption=\"Deinstallation\" text=\"Das Modul Demo ver. 1 0 3 Win32 R15.0 wurde nicht vollst\xC3\xA4ndig "
         "entfernt. Was bleibt, nennt die Deinstallationsdatei C:\\\\Mod\\\\mod.uns.\""},
        {"0409", false,
         "flags=0x30 caption=\"Uninstall\" text=\"The module Demo ver. 1 0 3 Win32 R15.0 could not be removed "
         "completely. What is left is named in the uninstall script C:\\\\Mod\\\\mod.uns.\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        if (c.language)
            SetString("SYSTEM\\CurrentControlSet\\Control\\Nls\\Language",
                              "InstallLanguage", c.language);
        machine.WriteHostFile("a.txt", "a");
        machine.MakeDir("Mod");
        // A value in a key that cannot be written stays: the removal is incomplete.
        SetString("Software\\Denied", "v", "x");
        if (!c.complete) {
            ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Denied", FALSE), 0L);
        }
        machine.WriteHostFile("Mod/mod.uns",
                              ScriptText({"0 0@C:\\a.txt", "1 0@HKEY_LOCAL_MACHINE\\Software\\Denied=v"}, "Demo"));
        std::ofstream(answers) << "box YES\nbox OK\n";
        const vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns", env);
        EXPECT_EQ(run.exitCode, c.complete ? 0 : 1) << run.err;
        const std::string shown = Slurp(transcript);
        EXPECT_NE(shown.find("box owner=none " + std::string(c.box)), std::string::npos) << shown;
        RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Denied", TRUE);
    }
}

// Guards the silent switches against the setup's environment: started by a setup that runs
// from an answer file, the uninstaller must neither take its answers nor restart its transcript.
TEST_F(VeluninstallTest, SilentSwitchesLeaveTheSetupsAnswersAndTranscriptAlone)
{
    machine.WriteHostFile("a.txt", "a");
    WriteScript({"0 0@C:\\a.txt"});
    const std::string transcript = machine.Root() + "/transcript.txt";
    std::ofstream(transcript) << "start screen=800x600 answers=1\n";
    const std::vector<std::string> env = {"VELMORIX_UI=script:" + machine.Root() + "/no-such-answers.txt",
                                          "VELMORIX_TRANSCRIPT=" + transcript};
    const vel::test::UninstallRun run = Uninstall("C:\\Mod\\mod.uns /A", env);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(machine.HostExists("a.txt"));
    EXPECT_EQ(Slurp(transcript), "start screen=800x600 answers=1\n");
}

}  // namespace
