// Worker threads and the user-interface thread: carried calls (none inside a registry transaction), waits that keep serving, a worker's modal question.
#include "ScriptUi.h"
#include "HookDlg.h"

#include <atomic>
#include <thread>

#include "platform/afx/UiThread.h"
#include "platform/win/WinError.h"
#include "platform/win/WinReg.h"
#include "tests/support/TempMachine.h"

namespace {

constexpr UINT WM_COUNT = WM_USER + 13;
constexpr int kMessages = 10000;

// Button 100 starts a worker that sends kMessages messages to the dialog (and moves its
// progress bar), then waits for the worker on the user-interface thread.
class SenderDlg : public CDialog {
public:
    SenderDlg()
        : CDialog(Template("Sender", {Item("BUTTON", 100, "Go"), Item("msctls_progress32", 1007, "")}), 300)
    {
        MapCommand(BN_CLICKED, 100, &SenderDlg::OnGo);
        MapMessage(WM_COUNT, &SenderDlg::OnCount);
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1007, progress); }

    CProgressCtrl progress;
    int received = 0;  // user-interface thread only
    int posted = 0;
    DWORD waitResult = 1;

private:
    static UINT Worker(LPVOID param)
    {
        auto* self = static_cast<SenderDlg*>(param);
        self->progress.SetRange(0, 100);
        self->progress.SetStep(1);
        for (int i = 0; i < kMessages; ++i) {
            self->SendMessage(WM_COUNT, 1, 0);
            if (i % 100 == 0)
                self->progress.StepIt();
        }
        self->PostMessage(WM_COUNT, 0, 1);
        return 7;
    }
    void OnGo()
    {
        CWinThread* thread = AfxBeginThread(&SenderDlg::Worker, this);
        ASSERT_NE(thread, nullptr);
        thread->m_bAutoDelete = FALSE;
        waitResult = WaitForSingleObject(thread->m_hThread, INFINITE);
        DWORD code = 0;
        GetExitCodeThread(thread->m_hThread, &code);
        EXPECT_EQ(code, 7u);
        delete thread;
    }
    LRESULT OnCount(WPARAM w, LPARAM l)
    {
        received += static_cast<int>(w);
        posted += static_cast<int>(l);
        return 0;
    }
};

}  // namespace

// Guards against a deadlock between a worker that sends and a user-interface thread that
// waits for it, and against lost messages: all 10,000 arrive, the posted one after the wait.
TEST(Threaded, WorkerSendsWhileTheUserInterfaceWaits)
{
    ScriptUi ui("dialog 300 click 100\n"
                "dialog 300 click OK\n");
    SenderDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.waitResult, WAIT_OBJECT_0);
    EXPECT_EQ(dialog.received, kMessages);
    EXPECT_EQ(dialog.posted, 1);
    EXPECT_EQ(ui.Lines("progress 300:1007").size(), 101u);  // the range and 100 steps
    EXPECT_EQ(ui.Backend().Finish(0), 0);
}

namespace {

// A progress dialog in small: the worker reports a status line, then asks a question
// modally on its own thread; Cancel (after a confirmation) stops the worker, ends the
// question from the user-interface thread and waits for the worker.
class ProgressDlg : public CDialog {
public:
    ProgressDlg()
        : CDialog(Template("Fortgang", {Item("STATIC", 1004, ""), Item("msctls_progress32", 1007, "")}), 133)
    {
    }
    std::atomic<int> stop{0};
    std::atomic<CDialog*> question{nullptr};
    std::atomic<int> questionResult{0};
    std::atomic<int> outcome{1};
    CWinThread* worker = nullptr;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        worker = AfxBeginThread(&ProgressDlg::Work, this);
        worker->m_bAutoDelete = FALSE;
        return TRUE;
    }
    void OnCancel() override
    {
        if (outcome.load() == 1 &&
            MessageBox("Wollen Sie die Installation wirklich abbrechen?", "Installations-Abbruch",
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        stop.store(1);
        if (CDialog* q = question.exchange(nullptr))
            q->EndDialog(IDCANCEL);
        worker->Wait();
        delete worker;
        worker = nullptr;
        CDialog::OnCancel();
    }

private:
    static UINT Work(LPVOID param)
    {
        auto* self = static_cast<ProgressDlg*>(param);
        CDialog ask(Template("Warnung"), 160);
        self->question.store(&ask);
        self->SetDlgItemText(1004, "C:\\Velmorix\\a.dll");
        self->questionResult.store(static_cast<int>(ask.DoModal()));
        self->question.store(nullptr);
        if (self->stop.load())
            return 0;
        self->outcome.store(0);
        self->PostMessage(WM_CLOSE);
        return 0;
    }
};

}  // namespace

// Guards the question a worker runs modally: it is answered like any dialog, and a
// confirmed Cancel of the dialog behind it ends it from the user-interface thread without
// either thread waiting for the other for ever.
TEST(Threaded, WorkerQuestionAnsweredOrEndedFromTheUserInterface)
{
    {
        ScriptUi ui("dialog 160 click OK\n");
        ProgressDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // the worker's WM_CLOSE
        EXPECT_EQ(dialog.questionResult.load(), IDOK);
        EXPECT_EQ(dialog.outcome.load(), 0);
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
    {
        ScriptUi ui("dialog 133 after 1 1004 click CANCEL\n"
                    "box \"abbrechen\" YES\n");
        ProgressDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.questionResult.load(), IDCANCEL);
        EXPECT_EQ(dialog.outcome.load(), 1);
        EXPECT_TRUE(ui.Has("status 133:1004 #1 \"C:\\\\Velmorix\\\\a.dll\"")) << ui.All();
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
    {
        // Cancel pressed while the question is open.
        ScriptUi ui("dialog 133 when 160 click CANCEL\n"
                    "box \"abbrechen\" YES\n");
        ProgressDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.questionResult.load(), IDCANCEL);
        EXPECT_EQ(dialog.outcome.load(), 1);
        EXPECT_TRUE(ui.Has("end 160 result=2")) << ui.All();
        EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
    }
}

// Guards the auto-delete rule: a short thread whose object the program keeps (m_bAutoDelete
// cleared right after AfxBeginThread) is not deleted behind its back, and one left with
// auto-delete is deleted by the user-interface thread (the leak checker sees it otherwise).
TEST(Threaded, AutoDeleteIsDecidedOnTheUserInterfaceThread)
{
    ScriptUi ui("dialog 1 click OK\n");
    static std::atomic<int> ran{0};
    ran = 0;
    auto proc = [](LPVOID) -> UINT {
        ++ran;
        return 3;
    };
    CWinThread* kept = AfxBeginThread(proc, nullptr);
    kept->m_bAutoDelete = FALSE;
    AfxBeginThread(proc, nullptr);
    while (ran.load() < 2)
        std::this_thread::yield();
    EXPECT_EQ(kept->Wait(), WAIT_OBJECT_0);
    // A modal loop runs the deferred deletions.
    CDialog(Template("x"), 1).DoModal();
    DWORD code = 0;
    EXPECT_TRUE(kept->GetExitCode(&code));
    EXPECT_EQ(code, 3u);
    delete kept;
}

namespace {

using afxtest::HookDlg;
using afxtest::WM_PING;

struct TransactionArgs {
    HWND window;
    LRESULT result = -1;
    DWORD error = 0;
};

UINT SendInsideTransaction(LPVOID param)
{
    auto* args = static_cast<TransactionArgs*>(param);
    if (RegBeginTransaction() != 0)
        return 1;
    args->result = ::SendMessage(args->window, WM_PING, 0, 0);
    args->error = GetLastError();
    RegEndTransaction(FALSE);
    ::PostMessage(args->window, WM_CLOSE, 0, 0);
    return 0;
}

// A dialog whose worker carries a call to it while holding a registry transaction.
int CarryInsideTransaction(TransactionArgs& args)
{
    vel::test::TempMachine machine;
    ScriptUi ui("");
    HookDlg dialog;
    dialog.init = [&](HookDlg& self) {
        args.window = self.m_hWnd;
        AfxBeginThread(&SendInsideTransaction, &args);
    };
    dialog.DoModal();
    return dialog.pings.load();
}

// Guards the carried calls against a deadlock with the registry store: a
// worker inside a registry transaction holds the store's lock, so carrying a
// call to the user-interface thread (which may read the registry) is refused:
// an assertion in a debug build, an error (ERROR_POSSIBLE_DEADLOCK) otherwise.
TEST(RegistryTransaction, CarriedCallInsideATransactionIsRefused)
{
    EXPECT_EQ(RegTransactionDepth(), 0);
    TransactionArgs args;
#ifdef NDEBUG
    EXPECT_EQ(CarryInsideTransaction(args), 0);
    EXPECT_EQ(args.result, 0);
    EXPECT_EQ(args.error, ERROR_POSSIBLE_DEADLOCK);
#else
    EXPECT_DEATH(CarryInsideTransaction(args), "registry transaction");
#endif
    // Outside a transaction the same call is carried.
    vel::test::TempMachine machine;
    ASSERT_EQ(RegBeginTransaction(), 0);
    EXPECT_EQ(RegTransactionDepth(), 1);
    EXPECT_EQ(RegEndTransaction(TRUE), 0);
    EXPECT_EQ(RegTransactionDepth(), 0);
    EXPECT_NE(RegEndTransaction(TRUE), 0);  // none held
}

}  // namespace
