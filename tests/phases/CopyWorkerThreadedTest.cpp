// Tests of the copy worker in its progress dialog: the line forms of the copy script, the overwrite
// decisions on the worker's thread, extraction failures answered Yes and No, missing members, the
// cancel check points, and repaints of the background window during the copy.
#include "src/install/CopyWorker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "CopyPhaseFixture.h"
#include "platform/afx/AfxWin.h"
#include "platform/win/WinReg.h"
#include "src/install/CProgressDlg.h"
#include "src/install/SharedCount.h"
#include "src/registry/RegistryFunctions.h"
#include "tests/afx/ScriptUi.h"

namespace {

using vel::test::Member;

const char* const SharedDllsPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

class CopyWorkerTest : public vel::test::CopyPhaseTest {
protected:
    // Runs the copy phase as the driver does and returns the dialog's Outcome.
    int RunCopyPhase()
    {
        CProgressDlg dialog;
        dialog.SetWorker(&CopyWorker, &WorkerStop);
        dialog.DoModal();
        EXPECT_FALSE(CProgressDlg::WorkerActive());
        return dialog.Outcome.load();
    }

    // Removes the shared-file counts.
    static int RegDeleteTreeForTest()
    {
        const LONG status = RegDeleteKey(HKEY_LOCAL_MACHINE, SharedDllsKey);
        return status == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(status);
    }

    // Runs the worker on this thread with a dialog that is never opened (its
    // messages go nowhere), so that a stop set inside the run is the only one.
    int RunWorkerDirectly(int stop = 0)
    {
        CProgressDlg dialog;
        dialog.SetWorker(&CopyWorker, &WorkerStop);
        WorkerStop = stop;
        EXPECT_EQ(CopyWorker(&dialog), 0u);
        return dialog.Outcome.load();
    }

    static std::string SharedCount(const char* path)
    {
        CString text;
        if (ReadRegValue(SharedDllsPath, path, text, "INT") != 0)
            return "missing";
        return static_cast<const char*>(text);
    }

    // Installs a component built beside the tests as a package member.
    static Member Component(const char* built)
    {
        std::ifstream in(std::string(VEL_BIN_DIR) + "/components/" + built, std::ios::binary);
        return Member{std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    }
};

// Guards the line forms: comments and empty lines advance the bar, a line without "=" is skipped
// without a step, the member runs to the last "=" ("0a=b=c"), the flag bits (shared count and
// shared record for bit 0, host macros only with bit 2, "$(DEST)" literal in both forms), a
// missing member recorded without a file, and the end with Outcome 0 and the bar at its end.
TEST_F(CopyWorkerTest, ThreadedLineForms)
{
    Package({{"a=b", {"A=B"}}, {"shared.dll", {"shared"}}, {"plain.txt", {"plain"}}});
    OpenScript();
    CopyScript("; a comment\n"
               "\n"
               "0a=b=c\n"
               "1shared.dll=mymod\\shared.dll\n"
               "2plain.txt=mymod\\two.txt\n"
               "3shared.dll=mymod\\three.dll\n"
               "4plain.txt=$(WINDOWS)\\four.txt\n"
               "7plain.txt=$(WINDOWS)\\$(DEST)\\seven.txt\n"
               "0plain.txt=$(DEST)\\zero.txt\n"
               "2plain.txt=$(ACAD)\\acad.txt\n"
               "0no separator\r\n"
               "0missing.dll=mymod\\missing.dll\n");
    ScriptUi ui("");
    EXPECT_EQ(RunCopyPhase(), 0);

    EXPECT_EQ(machine.ReadHostFile("Dest/c"), "A=B");
    EXPECT_EQ(machine.ReadHostFile("Dest/mymod/shared.dll"), "shared");
    EXPECT_EQ(machine.ReadHostFile("Dest/mymod/two.txt"), "plain");
    EXPECT_EQ(machine.ReadHostFile("Dest/mymod/three.dll"), "shared");
    EXPECT_EQ(machine.ReadHostFile("WINDOWS/SYSTEM32/four.txt"), "plain");
    EXPECT_EQ(machine.ReadHostFile("WINDOWS/SYSTEM32/$(DEST)/seven.txt"), "plain");
    EXPECT_EQ(machine.ReadHostFile("Dest/$(DEST)/zero.txt"), "plain");
    EXPECT_EQ(machine.ReadHostFile("Dest/$(ACAD)/acad.txt"), "plain");
    EXPECT_FALSE(machine.HostExists("Dest/mymod/missing.dll"));

    const std::vector<std::string> expected = {
        "0 0@C:\\Dest\\c",
        "6 0@C:\\Dest\\mymod",  // made by the extraction, recorded before it
        "0 1@C:\\Dest\\mymod\\shared.dll",
        "0 0@C:\\Dest\\mymod\\two.txt",
        "0 1@C:\\Dest\\mymod\\three.dll",
        "0 0@C:\\WINDOWS\\SYSTEM32\\four.txt",
        "6 0@C:\\WINDOWS\\SYSTEM32\\$(DEST)",
        "0 1@C:\\WINDOWS\\SYSTEM32\\$(DEST)\\seven.txt",
        "6 0@C:\\Dest\\$(DEST)",
        "0 0@C:\\Dest\\$(DEST)\\zero.txt",
        "6 0@C:\\Dest\\$(ACAD)",
        "0 0@C:\\Dest\\$(ACAD)\\acad.txt",
        "0 0@C:\\Dest\\mymod\\missing.dll",
    };
    EXPECT_EQ(Records(), expected);
    EXPECT_EQ(SharedCount("C:\\Dest\\mymod\\shared.dll"), "1");
    EXPECT_EQ(SharedCount("C:\\Dest\\mymod\\three.dll"), "1");
    EXPECT_EQ(SharedCount("C:\\WINDOWS\\SYSTEM32\\$(DEST)\\seven.txt"), "1");
    EXPECT_EQ(SharedCount("C:\\Dest\\c"), "missing");
    EXPECT_EQ(ScriptLineFlag.load(), 0);

    // 12 lines: range 0..11; 2 comment steps and 9 file steps; the line without "=" none.
    EXPECT_TRUE(ui.Has("progress 133:1007 pos=0 range=0..11 step=1")) << ui.All();
    EXPECT_EQ(ui.Lines("progress 133:1007 ").back(), "progress 133:1007 pos=11 range=0..11 step=1") << ui.All();
    EXPECT_TRUE(ui.Has("status 133:1003 #1 \"Kopiere Datei...\"")) << ui.All();
    EXPECT_EQ(ui.Lines("status 133:1004 ").size(), 9u) << ui.All();
    EXPECT_TRUE(ui.Lines("box").empty()) << ui.All();
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

// Guards the overwrite decisions inside the copy: a question asked on the worker's thread and
// answered Yes replaces the file; "2" replaces an equally old file and keeps a newer one without
// asking, and still records it; "1" answered No keeps the file and still raises its count (to 2:
// a file there without a count belongs to another installation too). Each record notes for a
// rollback what the file was: replaced files were saved into the workspace first.
TEST_F(CopyWorkerTest, ThreadedOverwriteDecisions)
{
    const std::time_t packageTime = 1015315650;
    Package({{"f.txt", {"new", packageTime}}});
    for (const char* name : {"older.txt", "same.txt", "newer.txt", "kept.txt"})
        machine.WriteHostFile(std::string("Dest/") + name, "old");
    const auto stamp = [](const char* path, std::time_t t) {
        const uint64_t ticks = (static_cast<uint64_t>(t) + 11644473600ull) * 10000000ull;
        ASSERT_TRUE(SetFileTimes(path, FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}));
    };
    stamp("C:\\Dest\\older.txt", packageTime - 60);
    stamp("C:\\Dest\\same.txt", packageTime);
    stamp("C:\\Dest\\newer.txt", packageTime + 60);
    stamp("C:\\Dest\\kept.txt", packageTime + 60);
    OpenScript();
    CopyScript("0f.txt=older.txt\n"
               "2f.txt=same.txt\n"
               "2f.txt=newer.txt\n"
               "1f.txt=kept.txt\n");
    ScriptUi ui("dialog 160 click OK\n"
                "dialog 160 click CANCEL\n");
    EXPECT_EQ(RunCopyPhase(), 0);
    EXPECT_EQ(machine.ReadHostFile("Dest/older.txt"), "new");
    EXPECT_EQ(machine.ReadHostFile("Dest/same.txt"), "new");
    EXPECT_EQ(machine.ReadHostFile("Dest/newer.txt"), "old");
    EXPECT_EQ(machine.ReadHostFile("Dest/kept.txt"), "old");
    EXPECT_EQ(SharedCount("C:\\Dest\\kept.txt"), "2");
    const std::vector<std::string> expected = {
        ";rollback saved C:\\Work\\~saved1.sav", "0 0@C:\\Dest\\older.txt",
        ";rollback saved C:\\Work\\~saved2.sav", "0 0@C:\\Dest\\same.txt",
        ";rollback kept",                          "0 0@C:\\Dest\\newer.txt",
        ";rollback kept", ";rollback count none",  "0 1@C:\\Dest\\kept.txt"};
    EXPECT_EQ(Records(), expected);
    EXPECT_EQ(machine.ReadHostFile("Work/~saved1.sav"), "old");
    EXPECT_EQ(ui.Lines("show 160 ").size(), 2u) << ui.All();
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

// Guards a failed extraction (a file stands where the target's directory should be): message 13
// with the backslashed quotes, caption "Fehler", Yes and No with the error icon, owned by the
// progress dialog. Yes records the line and goes on; No ends the phase with Outcome 2 and no
// record of any later line (the failed one was recorded before it was begun).
TEST_F(CopyWorkerTest, ThreadedExtractionFailureAnsweredYesAndNo)
{
    struct Case {
        const char* answer;
        int outcome;
        std::vector<std::string> records;
    } cases[] = {
        {"YES", 0, {"0 0@C:\\Dest\\blocker\\x.txt", "0 0@C:\\Dest\\after.txt"}},
        {"NO", 2, {"0 0@C:\\Dest\\blocker\\x.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Package({{"f.txt", {"f"}}});
        machine.WriteHostFile("Dest/blocker", "a file");
        std::filesystem::remove(machine.Host("Dest/after.txt"));
        OpenScript();
        CopyScript("0f.txt=blocker\\x.txt\n"
                   "0f.txt=after.txt\n");
        ScriptUi ui(std::string("box \"kann nicht extrahiert\" caption \"Fehler\" ") + c.answer + "\n");
        EXPECT_EQ(RunCopyPhase(), c.outcome);
        EXPECT_EQ(Records(), c.records);
        EXPECT_EQ(machine.HostExists("Dest/after.txt"), c.outcome == 0);
        EXPECT_TRUE(ui.Has("box owner=133 flags=0x14 caption=\"Fehler\" text=\"Die Datei  \\\\\\\"C:\\\\Dest\\\\"
                           "blocker\\\\x.txt\\\\\\\" kann nicht extrahiert werden.\\nInstallation wiird "
                           "abgebrochen!\""))
            << ui.All();
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
        TearDown();
    }
}

// Guards a script that cannot be opened: the installation error box and Outcome 2.
TEST_F(CopyWorkerTest, ThreadedScriptMissing)
{
    Package({{"f.txt", {"f"}}});
    CopyScriptPath = "C:\\Work\\Missing.scr";
    ScriptUi ui("box \"Fehler in der Installationsdatei\" OK\n");
    EXPECT_EQ(RunCopyPhase(), 2);
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

// Guards a script whose reading fails (an input/output error): that is no end of the script, so
// the phase is not reported as complete but ends with the installation error box and Outcome 2.
TEST_F(CopyWorkerTest, ThreadedScriptReadError)
{
    Package({{"f.txt", {"f"}}});
    // Reading the process's own memory at its first address fails with an input/output error.
    std::filesystem::create_symlink("/proc/self/mem", machine.Host("Work/Copy.scr"));
    CopyScriptPath = "C:\\Work\\Copy.scr";
    ScriptUi ui("box \"Fehler in der Installationsdatei\" OK\n");
    EXPECT_EQ(RunCopyPhase(), 2);
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

// Guards the cancel check points: during an overwrite question (the question ends as No, the
// line is not recorded), right after a file was installed and recorded (a component whose
// registration sets the stop word: the next line is not touched, and the end of the script is
// not reported when it was the last), and before the first line. Outcome stays 1 each time.
TEST_F(CopyWorkerTest, ThreadedCancelAtCheckPoints)
{
    char address[32];
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&WorkerStop)));
    setenv("VEL_TEST_STOP_WORD", address, 1);
    {
        SCOPED_TRACE("question");
        Package({{"f.txt", {"new"}}});
        machine.WriteHostFile("Dest/asked.txt", "old");
        OpenScript();
        CopyScript("0f.txt=first.txt\n"
                   "0f.txt=asked.txt\n"
                   "0f.txt=later.txt\n");
        ScriptUi ui("dialog 133 when 160 click CANCEL\n"
                    "box \"wirklich abbrechen\" YES\n");
        EXPECT_EQ(RunCopyPhase(), 1);
        EXPECT_EQ(Records(), std::vector<std::string>{"0 0@C:\\Dest\\first.txt"});
        EXPECT_EQ(machine.ReadHostFile("Dest/asked.txt"), "old");
        EXPECT_FALSE(machine.HostExists("Dest/later.txt"));
        EXPECT_TRUE(ui.Has("end 160 result=2")) << ui.All();
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
        TearDown();
    }
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "after the last file" : "after a file");
        std::filesystem::remove(machine.Host("Dest/stopper.dll"));
        std::filesystem::remove(machine.Host("Dest/stopper.dll.registered"));
        ASSERT_EQ(RegDeleteTreeForTest(), 0);
        Package({{"stopper.dll", Component("stopper.dll")}, {"f.txt", {"f"}}});
        OpenScript();
        CopyScript(last ? "1stopper.dll=stopper.dll\n" : "1stopper.dll=stopper.dll\n0f.txt=later.txt\n");
        ScriptUi ui("");
        EXPECT_EQ(RunWorkerDirectly(), 1);
        EXPECT_TRUE(machine.HostExists("Dest/stopper.dll.registered"));
        EXPECT_EQ(Records(), std::vector<std::string>{"0 1@C:\\Dest\\stopper.dll"});
        EXPECT_EQ(SharedCount("C:\\Dest\\stopper.dll"), "1");
        EXPECT_FALSE(machine.HostExists("Dest/later.txt"));
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
        TearDown();
    }
    unsetenv("VEL_TEST_STOP_WORD");
    {
        SCOPED_TRACE("before the first line");
        Package({{"f.txt", {"f"}}});
        OpenScript();
        CopyScript("0f.txt=first.txt\n");
        ScriptUi ui("");
        EXPECT_EQ(RunWorkerDirectly(1), 1);
        EXPECT_TRUE(Records().empty());
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
}

// Guards a cancel while a large file is decoded: that file is written whole and recorded, and
// whatever was installed is exactly what was recorded. A cancel confirmed before the worker
// began the file (it waits at its line while the question is open) installs nothing.
TEST_F(CopyWorkerTest, ThreadedCancelDuringALargeFile)
{
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    Package({{"big.bin", {big}}, {"f.txt", {"f"}}});
    OpenScript();
    CopyScript("0big.bin=big.bin\n0f.txt=after.txt\n");
    ScriptUi ui("dialog 133 after 1 1004 click CANCEL\n"
                "box \"wirklich abbrechen\" YES\n");
    EXPECT_EQ(RunCopyPhase(), 1);
    const std::vector<std::string> records = Records();
    EXPECT_EQ(machine.HostExists("Dest/big.bin"), !records.empty());
    if (!records.empty()) {
        EXPECT_EQ(records.front(), "0 0@C:\\Dest\\big.bin");
        EXPECT_EQ(machine.ReadHostFile("Dest/big.bin"), big);
    }
    EXPECT_EQ(machine.HostExists("Dest/after.txt"), records.size() == 2);
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

}  // namespace
