// Tests of the directory phase: lines created with their parents, records for flag "0", comments,
// and the failures (script missing, a directory that cannot be made) shown and stopping the phase.
#include "src/install/DirectoryScript.h"

#include <filesystem>

#include "RegistryPhaseFixture.h"

namespace {

using vel::test::RegistryPhaseTest;
using vel::test::WithMainWindow;

using DirectoryScriptTest = RegistryPhaseTest;

// Guards the normal pass: comments and empty lines skipped, every directory made with its
// missing parents (unrecorded), an existing directory accepted and still recorded, flags
// other than "0" leaving no record, and the records in the order of the lines.
TEST_F(DirectoryScriptTest, CreatesAndRecordsInLineOrder)
{
    machine.MakeDir("Dest/mymod");
    const std::string script = Script("Dirs.scr",
                                      "; directories of mymod\n"
                                      "\n"
                                      "0mymod\\lng\\ger\n"
                                      "0mymod\\lng\r\n"
                                      "1mymod\\data\n"
                                      "2deep\\a\\b\\c\n"
                                      ";0commented\\out\n"
                                      "0mymod");
    ScriptUi ui("");
    int result = 1;
    WithMainWindow([&] { result = RunDirectoryScript(script.c_str()); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ui.Lines("box").empty()) << ui.All();
    for (const char* dir : {"Dest/mymod/lng/ger", "Dest/mymod/data", "Dest/deep/a/b/c"})
        EXPECT_TRUE(std::filesystem::is_directory(machine.Host(dir))) << dir;
    EXPECT_FALSE(machine.HostExists("Dest/commented"));
    // Each flag-0 line is recorded before it is made, with the directories made on the way (so
    // "lng" twice: made by the first line, named by the second); lines of other flags leave only
    // notes of what they made, which a rollback alone reads.
    EXPECT_EQ(Records(), (std::vector<std::string>{"6 0@C:\\Dest\\mymod\\lng", "6 0@C:\\Dest\\mymod\\lng\\ger",
                                                   "6 0@C:\\Dest\\mymod\\lng",
                                                   ";rollback made directory C:\\Dest\\mymod\\data",
                                                   ";rollback made directory C:\\Dest\\deep",
                                                   ";rollback made directory C:\\Dest\\deep\\a",
                                                   ";rollback made directory C:\\Dest\\deep\\a\\b",
                                                   ";rollback made directory C:\\Dest\\deep\\a\\b\\c",
                                                   "6 0@C:\\Dest\\mymod"}));
}

// Guards the failure of the third line (its name taken by a file, or a path longer than 259
// characters, which is never cut into another directory): string 25 with caption 8 and the error
// icon, owned by the main window; the first two lines stay created and recorded, the failing one
// was recorded before it was tried (a rollback finds it gone already) and the lines after it are
// not handled.
TEST_F(DirectoryScriptTest, FailureStopsAfterShownMessage)
{
    machine.MakeDir("Dest/mymod");
    machine.WriteHostFile("Dest/mymod/blocked", "a file");
    const std::string failing[] = {"0mymod\\blocked\\sub", "0mymod\\" + std::string(200, 'a') + "\\" +
                                                              std::string(100, 'b')};
    for (const std::string& line : failing) {
        SCOPED_TRACE(line);
        machine.WriteHostFile("Work/Uninstal.txt", "mymod.uns\n");
        ASSERT_EQ(OpenUninstallScript("C:\\Work\\Uninstal.txt"), 0);
        const std::string script = Script("Dirs.scr", "0mymod\\one\n0mymod\\two\n" + line + "\n0mymod\\four\n");
        ScriptUi ui("box \"Verzeichnis\" caption \"Fehler\" OK\n");
        int result = 0;
        WithMainWindow([&] { result = RunDirectoryScript(script.c_str()); });
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(ui.Has("box owner=102 flags=0x10 caption=\"Fehler\" "
                           "text=\"Das gewünschte Verzeichnis kann nicht erzeugt werdenI!\""))
            << ui.All();
        const std::vector<std::string> records = Records();
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records[0], "6 0@C:\\Dest\\mymod\\one");
        EXPECT_EQ(records[1], "6 0@C:\\Dest\\mymod\\two");
        for (const std::string& record : records)
            EXPECT_EQ(record.find("four"), std::string::npos) << record;
        EXPECT_FALSE(machine.HostExists("Dest/mymod/four"));
        EXPECT_FALSE(machine.HostExists("Dest/mymod/" + std::string(200, 'a')));
    }
}

// Guards a script that cannot be read: the installation error box, -1 and nothing recorded;
// a script of comments only makes nothing and succeeds.
TEST_F(DirectoryScriptTest, MissingScriptAndCommentsOnly)
{
    {
        ScriptUi ui("box \"Fehler in der Installationsdatei\" caption \"Fehler\" OK\n");
        int result = 0;
        WithMainWindow([&] { result = RunDirectoryScript("C:\\Work\\Dirs.scr"); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(ui.Lines("box owner=102 flags=0x10 caption=\"Fehler\"").size(), 1u) << ui.All();
    }
    {
        const std::string script = Script("Dirs.scr", ";only\n\n;comments\n");
        ScriptUi ui("");
        EXPECT_EQ(RunDirectoryScript(script.c_str()), 0);
    }
    EXPECT_TRUE(Records().empty());
}

}  // namespace
