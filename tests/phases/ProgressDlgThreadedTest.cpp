// Tests of the progress dialog and its worker protocol: status lines, the bar, the end by the
// worker, a confirmed or declined Cancel, a question ended from outside, the shortened path.
#include "src/install/CProgressDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/afx/AfxWin.h"
#include "src/wizard/InstallContext.h"
#include "tests/afx/ScriptUi.h"

namespace {

// A worker of a given number of steps: each step shows its file in line 1004 (synchronously),
// moves the bar and checks the stop word; at the end it sets Outcome 0 and posts WM_CLOSE.
std::atomic<int> g_steps{0};
std::atomic<int> g_done{0};
std::atomic<int> g_questionResult{0};

UINT StepWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    dlg->SetStatus("", "");
    dlg->PostMessage(WM_PROGRESS_UPDATE, 0, 0);
    dlg->Progress.SetRange(0, static_cast<short>(g_steps.load() - 1));
    dlg->Progress.SetStep(1);
    dlg->Progress.SetPos(0);
    for (int i = 0; i < g_steps.load(); ++i) {
        if (WorkerStop.load() != 0)
            return 0;
        dlg->SetStatus("Kopiere Datei...", CString("C:\\Dest\\file") + CString(std::to_string(i).c_str()));
        dlg->SendMessage(WM_PROGRESS_UPDATE, 0, 0);
        g_done.store(i + 1);
        dlg->Progress.StepIt();
    }
    if (WorkerStop.load() != 0)
        return 0;
    dlg->Outcome.store(0);
    dlg->PostMessage(WM_CLOSE, 0, 0);
    return 0;
}

// A worker that shows a question (template 160) modally on its own thread first.
UINT QuestionWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    auto* question = new CDialog(160);
    dlg->BeginQuestion(question);
    dlg->SetStatus("Kopiere Datei...", "C:\\Dest\\asked.dll");
    dlg->SendMessage(WM_PROGRESS_UPDATE, 0, 0);
    g_questionResult.store(static_cast<int>(question->DoModal()));
    dlg->EndQuestion();
    delete question;
    if (WorkerStop.load() != 0)
        return 0;
    dlg->Outcome.store(2);
    dlg->PostMessage(WM_CLOSE, 0, 0);
    return 0;
}

// A worker that has finished (Outcome set) when a Cancel click reaches the dialog before its WM_CLOSE.
UINT FinishedBeforeCancelWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    dlg->Outcome.store(0);
    dlg->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    dlg->PostMessage(WM_CLOSE, 0, 0);
    return 0;
}

struct PhaseRun {
    int outcome;
    int stop;
};

PhaseRun RunDialog(AFX_THREADPROC worker)
{
    WorkerStop.store(7);
    CProgressDlg dialog;
    dialog.SetWorker(worker, &WorkerStop);
    EXPECT_EQ(WorkerStop.load(), 0);
    dialog.DoModal();
    EXPECT_FALSE(CProgressDlg::WorkerActive());
    return PhaseRun{dialog.Outcome.load(), WorkerStop.load()};
}

}  // namespace

// Guards the end by the worker: a worker that finishes closes the dialog without a question,
// with Outcome 0, every status shown and the bar at its end; an empty run as well.
TEST(ProgressThreaded, WorkerEndsTheDialog)
{
    {
        ScriptUi ui("");
        g_steps = 3;
        const PhaseRun run = RunDialog(&StepWorker);
        EXPECT_EQ(run.outcome, 0);
        EXPECT_EQ(g_done.load(), 3);
        EXPECT_TRUE(ui.Has("status 133:1004 #3 \"C:\\\\Dest\\\\file2\"")) << ui.All();
        EXPECT_TRUE(ui.Has("status 133:1003 #1 \"Kopiere Datei...\"")) << ui.All();
        EXPECT_TRUE(ui.Has("progress 133:1007 pos=2 range=0..2 step=1")) << ui.All();
        EXPECT_TRUE(ui.Lines("box").empty()) << ui.All();
        EXPECT_TRUE(ui.Has("end 133 result=2")) << ui.All();
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
    {
        ScriptUi ui("");
        g_steps = 1;
        EXPECT_EQ(RunDialog(&StepWorker).outcome, 0);
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
}

// Guards Cancel: declined, the worker runs on to its end (Outcome 0); confirmed, the stop word
// becomes 1, the worker stops at its next check point and Outcome stays 1.
TEST(ProgressThreaded, CancelDeclinedOrConfirmed)
{
    {
        ScriptUi ui("dialog 133 after 2 1004 click CANCEL\n"
                    "box \"wirklich abbrechen\" caption \"Installations-Abbruch\" NO\n");
        g_steps = 50;
        const PhaseRun run = RunDialog(&StepWorker);
        EXPECT_EQ(run.outcome, 0);
        EXPECT_EQ(g_done.load(), 50);
        EXPECT_EQ(ui.Lines("box owner=133 flags=0x24").size(), 1u) << ui.All();
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
    {
        ScriptUi ui("dialog 133 after 2 1004 click CANCEL\n"
                    "box \"wirklich abbrechen\" YES\n");
        g_steps = 1000;
        const PhaseRun run = RunDialog(&StepWorker);
        EXPECT_EQ(run.outcome, 1);
        EXPECT_EQ(run.stop, 1);
        EXPECT_LT(g_done.load(), 1000);
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
}

// Guards the question a worker shows: a confirmed Cancel ends it (as No) and stops the worker with
// Outcome 1; answered normally, the worker goes on and sets its own outcome.
TEST(ProgressThreaded, CancelEndsTheWorkersQuestion)
{
    {
        ScriptUi ui("dialog 133 when 160 click CANCEL\n"
                    "box \"abbrechen\" YES\n");
        const PhaseRun run = RunDialog(&QuestionWorker);
        EXPECT_EQ(run.outcome, 1);
        EXPECT_EQ(g_questionResult.load(), IDCANCEL);
        EXPECT_TRUE(ui.Has("end 160 result=2")) << ui.All();
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
    {
        ScriptUi ui("dialog 160 click OK\n");
        const PhaseRun run = RunDialog(&QuestionWorker);
        EXPECT_EQ(run.outcome, 2);
        EXPECT_EQ(g_questionResult.load(), IDOK);
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
}

// Guards a Cancel that reaches the dialog after the worker has set its outcome: no question.
TEST(ProgressThreaded, CancelAfterTheWorkerFinishedDoesNotAsk)
{
    ScriptUi ui("");
    EXPECT_EQ(RunDialog(&FinishedBeforeCancelWorker).outcome, 0);
    EXPECT_TRUE(ui.Lines("box").empty()) << ui.All();
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

namespace {

// A worker busy with its last item when Cancel is pressed: it reaches the end of its script while
// the cancel question is open.
UINT LastItemWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    dlg->SetStatus("Kopiere Datei...", "C:\\Dest\\last.dll");
    dlg->SendMessage(WM_PROGRESS_UPDATE, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dlg->Outcome.store(0);
    dlg->PostMessage(WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

// Guards a confirmed Cancel: it cancels (Outcome 1, so the installation is rolled back) also when
// the worker finished its script while the question was open, which once ended in the finish page.
TEST(ProgressThreaded, ConfirmedCancelCancelsAWorkerThatFinishedMeanwhile)
{
    ScriptUi ui("dialog 133 after 1 1004 click CANCEL\n"
                "box \"wirklich abbrechen\" YES\n");
    const PhaseRun run = RunDialog(&LastItemWorker);
    EXPECT_EQ(run.outcome, 1);
    EXPECT_EQ(ui.Lines("box owner=133 flags=0x24").size(), 1u) << ui.All();
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

namespace {

UINT LongPathWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    dlg->SetStatus("Kopiere Datei...",
                   "C:\\Programme\\Velmorix\\a very long directory name\\and another one\\still deeper\\mymod.dll");
    dlg->SendMessage(WM_PROGRESS_UPDATE, 0, 0);
    dlg->Outcome.store(0);
    dlg->PostMessage(WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

// Guards the status line: a long path is drawn shortened in the middle with an ellipsis (its
// file name stays visible), never cut off at the right.
TEST(ProgressThreaded, LongPathShortenedInTheMiddle)
{
    ScriptUi ui("");
    EXPECT_EQ(RunDialog(&LongPathWorker).outcome, 0);
    const std::vector<std::string> drawn = ui.Lines("draw 133:1004 text ");
    ASSERT_FALSE(drawn.empty()) << ui.All();
    EXPECT_NE(drawn.back().find("format=0x4804 shown=\"C:\\\\Programme\\\\Velmorix\\\\a very long directory na...\\\\mymod.dll\""),
              std::string::npos)
        << drawn.back();
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}
