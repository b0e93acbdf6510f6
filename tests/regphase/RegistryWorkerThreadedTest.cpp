// Tests of the registry value worker in its progress dialog: the line forms, the shared counts,
// a write that fails, a script that cannot be opened, and Cancel at the worker's check points.
#include "src/registry/RegistryWorker.h"

#include <cstring>
#include <string>
#include <vector>

#include "RegistryPhaseFixture.h"
#include "platform/ui/script/Transcript.h"
#include "src/install/CProgressDlg.h"

namespace {

// The value records of the script, without the key records (keys the writes make) and the
// rollback notes (use counts before the run) that precede them.
std::vector<std::string> ValueRecordsOf(const std::vector<std::string>& records)
{
    std::vector<std::string> values;
    for (const std::string& record : records)
        if (record.rfind("1 ", 0) == 0)
            values.push_back(record);
    return values;
}

using vel::test::RegistryPhaseTest;
using vel::test::WithMainWindow;

class RegistryWorkerThreadedTest : public RegistryPhaseTest {
protected:
    // Runs the phase as the driver does: the script's path, ScriptLineFlag 0, the progress
    // dialog with the worker inside the main window; returns the dialog's Outcome.
    int RunPhase(const std::string& scriptPath)
    {
        RegScriptPath = scriptPath.c_str();
        ScriptLineFlag.store(0);
        int outcome = -1;
        WithMainWindow([&] {
            CProgressDlg dialog;
            dialog.SetWorker(RegistryWorker, &WorkerStop);
            dialog.DoModal();
            outcome = dialog.Outcome.load();
        });
        return outcome;
    }

    // A value as "type:data" ("sz:text", "dword:N"), "" when missing, "nokey" when its key is.
    static std::string Value(const char* subkey, const char* name, HKEY root = HKEY_LOCAL_MACHINE)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, subkey, 0, KEY_READ, &key) != 0)
            return "nokey";
        char data[600] = {};
        DWORD size = sizeof data;
        DWORD type = 0;
        const LONG status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        if (status != 0)
            return "";
        if (type == REG_DWORD) {
            uint32_t number = 0;
            std::memcpy(&number, data, sizeof number);
            return "dword:" + std::to_string(number);
        }
        return "sz:" + std::string(data);
    }

    static void SetCount(const char* subkey, const char* name, DWORD count)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, subkey, &key), 0);
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
        RegCloseKey(key);
    }
};

// Guards every line form in one pass: a type "INT" in any case (atoi: -5 and no digits), no
// second ";" (a text), an empty type (key made, nothing written, still recorded), a type with a
// further ";" (not a type: nothing written), "#" for ";" in name and data, "=" in the key (split
// at the last one), "$(LNG)" and "$(DEST)" expanded in key, name and data, lines without "=" or
// ";" skipped without a message, and shared lines: with "$(DEST_REG)" the count is raised below
// SharedRegPath (4 becomes 5), without it the count replaces the value it was written beside
// (also for flag 2);
// the record carries the flag as it is (2 stays 2). The bar advances per value line only.
TEST_F(RegistryWorkerThreadedTest, LineFormsValuesRecordsAndCounts)
{
    SetCount("Software\\Velmorix\\Shared\\R15.0\\DEFAULT_SET\\Languages", "ENG", 4);
    const std::string script = Script("Reg.scr",
                                      "; values of mymod\n"
                                      "\n"
                                      "0$(DEST_REG)\\DEFAULT_SET\\mymod=LoadCount;13;INT\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\mymod=Path;$(DEST)\\bin\r\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\Typeless=Empty;x;\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\mymod=Neg;-5;Int\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\mymod=Zero;abc;int\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\mymod=No#te;a#b;str\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\mymod=Odd;v;STR;x\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\a=b\\mymod=Eq;1;STR\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\$(LNG)=L$(LNG);$(LNG);STR\n"
                                      "1$(DEST_REG)\\DEFAULT_SET\\Languages=ENG;English;STR\n"
                                      "1HKEY_LOCAL_MACHINE\\Software\\Maker\\shared=Sh;text;STR\n"
                                      "2HKEY_LOCAL_MACHINE\\Software\\Maker\\mymod=Two;2;STR\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\noequals\n"
                                      "0HKEY_LOCAL_MACHINE\\Software\\Maker\\nosemicolon=Name\n"
                                      "=Flag;is;STR\n");
    ScriptUi ui("");
    EXPECT_EQ(RunPhase(script), 0);
    EXPECT_TRUE(ui.Lines("box").empty()) << ui.All();

    const char* maker = "Software\\Maker\\mymod";
    EXPECT_EQ(Value("Software\\Velmorix\\R15.0\\DEFAULT_SET\\mymod", "LoadCount"), "dword:13");
    EXPECT_EQ(Value(maker, "Path"), "sz:C:\\Dest\\bin");
    EXPECT_EQ(Value("Software\\Maker\\Typeless", "Empty"), "");
    EXPECT_EQ(Value(maker, "Neg"), "dword:4294967291");
    EXPECT_EQ(Value(maker, "Zero"), "dword:0");
    EXPECT_EQ(Value(maker, "No;te"), "sz:a;b");
    EXPECT_EQ(Value(maker, "Odd"), "");
    EXPECT_EQ(Value("Software\\Maker\\a=b\\mymod", "Eq"), "sz:1");
    EXPECT_EQ(Value("Software\\Maker\\ger", "Lger"), "sz:ger");
    EXPECT_EQ(Value("Software\\Velmorix\\R15.0\\DEFAULT_SET\\Languages", "ENG"), "sz:English");
    EXPECT_EQ(Value("Software\\Velmorix\\Shared\\R15.0\\DEFAULT_SET\\Languages", "ENG"), "dword:5");
    EXPECT_EQ(Value("Software\\Maker\\shared", "Sh"), "dword:1");
    EXPECT_EQ(Value(maker, "Two"), "dword:51");  // the text "2" read as its two bytes, plus one
    EXPECT_EQ(Value(maker, "Name"), "");
    EXPECT_EQ(Value("Software\\Maker", "Flag"), "");

    const std::string hklm = "HKEY_LOCAL_MACHINE\\Software\\";
    // The keys the first write makes are recorded before its value, as a rollback needs them.
    // Each value record notes the value before the write (none here).
    ASSERT_GE(Records().size(), 5u);
    EXPECT_EQ(Records()[2], "7 0@" + hklm + "Velmorix\\R15.0\\DEFAULT_SET\\mymod");
    EXPECT_EQ(Records()[3], ";rollback value none");
    EXPECT_EQ(Records()[4], "1 0@" + hklm + "Velmorix\\R15.0\\DEFAULT_SET\\mymod=LoadCount");
    EXPECT_EQ(ValueRecordsOf(Records()), (std::vector<std::string>{
                             "1 0@" + hklm + "Velmorix\\R15.0\\DEFAULT_SET\\mymod=LoadCount",
                             "1 0@" + hklm + "Maker\\mymod=Path",
                             "1 0@" + hklm + "Maker\\Typeless=Empty",
                             "1 0@" + hklm + "Maker\\mymod=Neg",
                             "1 0@" + hklm + "Maker\\mymod=Zero",
                             "1 0@" + hklm + "Maker\\mymod=No;te",
                             "1 0@" + hklm + "Maker\\mymod=Odd",
                             "1 0@" + hklm + "Maker\\a=b\\mymod=Eq",
                             "1 0@" + hklm + "Maker\\ger=Lger",
                             "1 1@" + hklm + "Velmorix\\R15.0\\DEFAULT_SET\\Languages=ENG",
                             "1 1@" + hklm + "Maker\\shared=Sh",
                             "1 2@" + hklm + "Maker\\mymod=Two",
                         }));

    // 17 lines read, so the range ends at 16; 12 value lines moved the bar.
    EXPECT_TRUE(ui.Has("progress 133:1007 pos=0 range=0..16 step=1")) << ui.All();
    EXPECT_EQ(ui.Lines("progress 133:1007 pos=12 ").size(), 1u) << ui.All();
    EXPECT_EQ(ui.Lines("status 133:1003 ").back().substr(ui.Lines("status 133:1003 ").back().find('"')),
              "\"Windows-Registry-Aktualisierung\"");
    const std::string lastShown = ui.Lines("status 133:1004 ").back();
    EXPECT_EQ(lastShown.substr(lastShown.find('"')), Transcript::Quote(hklm + "Maker\\mymod\\Two"));
}

// Guards a value that cannot be written (its key denies writing) on a shared line: string 15 with
// the expanded key and name, caption 8 and the error icon, owned by the progress dialog; Outcome
// 2; the line before it written, recorded and counted, the failing line recorded (before its
// write, so a rollback finds it gone already) but not counted, and the line after it not processed.
TEST_F(RegistryWorkerThreadedTest, FailingWriteIsShownAndEndsThePhase)
{
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Velmorix\\R15.0\\Locked");
    ASSERT_EQ(RegSetKeyWritable(HKEY_LOCAL_MACHINE, "Software\\Velmorix\\R15.0\\Locked", FALSE), 0);
    const std::string script = Script("Reg.scr",
                                      "1$(DEST_REG)\\Open=First;1;STR\n"
                                      "1$(DEST_REG)\\Locked\\$(LNG)=Val$(LNG);2;STR\n"
                                      "0$(DEST_REG)\\Open=Third;3;STR\n");
    ScriptUi ui("box \"kann nicht aktualisiert werden\" caption \"Fehler\" OK\n");
    EXPECT_EQ(RunPhase(script), 2);
    const std::string text = "Windows-Registry \\\"HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\Locked\\ger\\Valger"
                             "\\\" kann nicht aktualisiert werden.\nInstallation wird abgebrochen!";
    EXPECT_TRUE(ui.Has("box owner=133 flags=0x10 caption=\"Fehler\" text=" + Transcript::Quote(text))) << ui.All();
    EXPECT_EQ(ValueRecordsOf(Records()),
              (std::vector<std::string>{"1 1@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\Open=First",
                                        "1 1@HKEY_LOCAL_MACHINE\\Software\\Velmorix\\R15.0\\Locked\\ger=Valger"}));
    EXPECT_EQ(Value("Software\\Velmorix\\Shared\\R15.0\\Open", "First"), "dword:1");
    EXPECT_EQ(Value("Software\\Velmorix\\Shared\\R15.0\\Locked\\ger", "Valger"), "nokey");
    EXPECT_EQ(Value("Software\\Velmorix\\R15.0\\Open", "Third"), "");
    EXPECT_EQ(RegLastError.load(), static_cast<int32_t>(ERROR_ACCESS_DENIED));
}

// Guards the start: a script that cannot be opened shows the installation error box (owned by the
// main window) and ends with Outcome 2; a script of comments only ends with Outcome 0, no record and
// the bar at 0; a line longer than 510 characters counts as two reads for the bar's range.
TEST_F(RegistryWorkerThreadedTest, MissingScriptAndCommentsOnly)
{
    {
        ScriptUi ui("box \"Fehler in der Installationsdatei\" caption \"Fehler\" OK\n");
        EXPECT_EQ(RunPhase("C:\\Work\\Reg.scr"), 2);
        EXPECT_EQ(ui.Lines("box owner=102 flags=0x10 caption=\"Fehler\"").size(), 1u) << ui.All();
    }
    {
        const std::string script = Script("Reg.scr", "; only\n\n;" + std::string(600, 'c') + "\n");
        ScriptUi ui("");
        EXPECT_EQ(RunPhase(script), 0);
        EXPECT_TRUE(ui.Has("progress 133:1007 pos=0 range=0..3 step=1")) << ui.All();
        EXPECT_TRUE(ui.Lines("progress 133:1007 pos=1 ").empty()) << ui.All();
    }
    EXPECT_TRUE(Records().empty());
}

// Guards Cancel at the two check points: confirmed during the first wait, the worker stops before
// its first line; confirmed after two shown values, it stops after the line in progress, so every
// value written is recorded and nothing after it is written; declined, the phase runs to its end.
// Outcome stays 1 after a confirmed cancel.
TEST_F(RegistryWorkerThreadedTest, CancelAtCheckPoints)
{
    constexpr int kLines = 300;
    std::string lines;
    for (int i = 0; i < kLines; ++i)
        lines += "0HKEY_LOCAL_MACHINE\\Software\\Cancel\\K" + std::to_string(i) + "=V;" + std::to_string(i) + ";INT\n";
    const std::string script = Script("Reg.scr", lines);
    const struct {
        const char* answers;
        int outcome;
        int fewest;
        int most;
    } cases[] = {
        {"dialog 133 click CANCEL\nbox caption \"Installations-Abbruch\" YES\n", 1, 0, 0},
        {"dialog 133 after 2 1004 click CANCEL\nbox caption \"Installations-Abbruch\" YES\n", 1, 2, kLines - 1},
        {"dialog 133 after 2 1004 click CANCEL\nbox caption \"Installations-Abbruch\" NO\n", 0, kLines, kLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\Cancel");
        machine.WriteHostFile("Work/Uninstal.txt", "mymod.uns\n");
        ASSERT_EQ(OpenUninstallScript("C:\\Work\\Uninstal.txt"), 0);
        ScriptUi ui(c.answers);
        EXPECT_EQ(RunPhase(script), c.outcome);
        EXPECT_TRUE(ui.Has("box owner=133 flags=0x24 caption=\"Installations-Abbruch\" "
                           "text=\"Wollen Sie die Installation wirklich abbrechen?\""))
            << ui.All();
        const std::vector<std::string> records = ValueRecordsOf(Records());
        const int done = static_cast<int>(records.size());
        EXPECT_GE(done, c.fewest);
        EXPECT_LE(done, c.most);
        for (int i = 0; i < done; ++i)
            EXPECT_EQ(records[static_cast<size_t>(i)],
                      "1 0@HKEY_LOCAL_MACHINE\\Software\\Cancel\\K" + std::to_string(i) + "=V");
        if (done > 0) {
            EXPECT_EQ(Value(("Software\\Cancel\\K" + std::to_string(done - 1)).c_str(), "V"),
                      "dword:" + std::to_string(done - 1));
        }
        if (done < kLines) {
            EXPECT_EQ(Value(("Software\\Cancel\\K" + std::to_string(done)).c_str(), "V"), "nokey");
        }
    }
}

}  // namespace
