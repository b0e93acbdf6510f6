// Tests of the registry key phase: expansion, creation, records for flag "0", comments, and the
// failures (script missing, an invalid path, a key that cannot be written) shown and stopping it.
#include "src/registry/RegTreeScript.h"

#include <cctype>
#include <ctime>

#include "RegistryPhaseFixture.h"

namespace {

// The key records, without the notes for a rollback alone ("made key ...") between them.
std::vector<std::string> KeyRecordsOf(const std::vector<std::string>& records)
{
    std::vector<std::string> keys;
    for (const std::string& record : records)
        if (record.rfind(";", 0) != 0)
            keys.push_back(record);
    return keys;
}

using vel::test::RegistryPhaseTest;
using vel::test::WithMainWindow;

using RegTreeScriptTest = RegistryPhaseTest;

// Guards the normal pass: "$(DEST_REG)", "$(ACAD_REG)", "$(DEST)" and "$(TIME)" expanded while
// "$(LNG)" stays literal; blanks kept; a lower-case root accepted; an existing key recorded
// again; flags other than "0" create without a record; records in line order.
TEST_F(RegTreeScriptTest, CreatesExpandedKeysAndRecordsFlagZero)
{
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Existing");
    const std::string script = Script("RegTree.scr",
                                      "; keys of mymod\n"
                                      "\n"
                                      "0$(DEST_REG)\\DEFAULT_SET\\mymod\n"
                                      "1$(ACAD_REG)\\Applications\\mymod\n"
                                      "2HKEY_LOCAL_MACHINE\\Software\\Two\n"
                                      "0hkey_current_user\\Software\\$(LNG) key \n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Existing\r\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\At $(DEST)\\T$(TIME)\n");
    ScriptUi ui("");
    int result = 1;
    const long before = static_cast<long>(std::time(nullptr));
    WithMainWindow([&] { result = RunRegTreeScript(script.c_str()); });
    const long after = static_cast<long>(std::time(nullptr));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ui.Lines("box").empty()) << ui.All();
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Velmorix\\R15.0\\DEFAULT_SET\\mymod"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:409\\Applications\\mymod"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Two"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\$(LNG) key "));

    // A flag-0 key is recorded with the keys made on the way to it (before they are made); an
    // existing one alone; the flag-1 and flag-2 lines record nothing, not even what they make.
    const std::vector<std::string> all = Records();
    EXPECT_NE(std::find(all.begin(), all.end(),
                        ";rollback made key HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:409\\Applications\\mymod"),
              all.end());
    const std::vector<std::string> records = KeyRecordsOf(all);
    ASSERT_EQ(records.size(), 9u) << ::testing::PrintToString(records);
    EXPECT_EQ(records[0], "7 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix");
    EXPECT_EQ(records[3], "7 0@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\DEFAULT_SET\\mymod");
    EXPECT_EQ(records[4], "7 0@hkey_current_user\\Software\\$(LNG) key ");
    EXPECT_EQ(records[5], "7 0@HKEY_LOCAL_MACHINE\\Software\\Existing");
    EXPECT_EQ(records[7], "7 0@HKEY_LOCAL_MACHINE\\Software\\At C:\\Dest");
    const std::string timed = "7 0@HKEY_LOCAL_MACHINE\\Software\\At C:\\Dest\\T";
    ASSERT_EQ(records[8].compare(0, timed.size(), timed), 0) << records[8];
    const long stamp = std::atol(records[8].c_str() + timed.size());
    EXPECT_TRUE(stamp >= before && stamp <= after) << records[8];
}

// Guards each failure of a key: a flag alone (empty path), a root other than the four, and a
// key below one that denies writing. Each shows string 26 with caption 8 and the error icon,
// owned by the main window, and returns -1; the key before it stays created and recorded and
// the line after it is not processed.
TEST_F(RegTreeScriptTest, KeyFailureStopsAfterShownMessage)
{
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Locked");
    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Locked", FALSE), 0);
    const char* failing[] = {"0", "0HKEY_CURRENT_CONFIG\\Software\\X", "1HKEY_LOCAL_MACHINE\\Software\\Locked\\Sub",
                             "0NoBackslash"};
    int round = 0;
    for (const char* line : failing) {
        SCOPED_TRACE(line);
        const std::string before = "HKEY_LOCAL_MACHINE\\Software\\Before" + std::to_string(round);
        const std::string after = "Software\\After" + std::to_string(round++);
        const std::string script =
            Script("RegTree.scr", "0" + before + "\n" + line + "\n0HKEY_LOCAL_MACHINE\\" + after + "\n");
        ScriptUi ui("box \"Windows-Registry\" caption \"Fehler\" OK\n");
        int result = 0;
        WithMainWindow([&] { result = RunRegTreeScript(script.c_str()); });
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(ui.Has("box owner=102 flags=0x10 caption=\"Fehler\" "
                           "text=\"Windows-Registry kann nicht aktualisiert werden!\""))
            << ui.All();
        EXPECT_EQ(KeyRecordsOf(Records()).back(), "7 0@" + before);
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, after.c_str()));
    }
    EXPECT_EQ(KeyRecordsOf(Records()).size(), 4u);
}

// Guards a script that cannot be read: the installation error box and -1, nothing created;
// comments and empty lines only: 0 and nothing recorded.
TEST_F(RegTreeScriptTest, MissingScriptAndCommentsOnly)
{
    {
        ScriptUi ui("box \"Fehler in der Installationsdatei\" caption \"Fehler\" OK\n");
        int result = 0;
        WithMainWindow([&] { result = RunRegTreeScript("C:\\Work\\RegTree.scr"); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(ui.Lines("box owner=102 flags=0x10").size(), 1u) << ui.All();
    }
    {
        const std::string script = Script("RegTree.scr", ";0HKEY_LOCAL_MACHINE\\Software\\No\n\n\n");
        ScriptUi ui("");
        EXPECT_EQ(RunRegTreeScript(script.c_str()), 0);
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\No"));
    EXPECT_TRUE(Records().empty());
}

}  // namespace
