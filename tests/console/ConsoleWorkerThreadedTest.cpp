// The progress dialog's worker protocol under the console backend: status updates while the user cancels, declines, and cancels again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ConsoleSession.h"
#include "platform/afx/AfxWin.h"
#include "src/install/CProgressDlg.h"
#include "src/wizard/InstallContext.h"

namespace {

constexpr int kUpdates = 10000;
std::atomic<int> g_sent{0};

// Sends kUpdates status lines synchronously (each one shown before the next),
// moving the bar; then waits for the stop word, so that the user's second
// Cancel always finds it running. It never sets Outcome.
UINT UpdatingWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    dlg->Progress.SetRange(0, 100);
    dlg->Progress.SetStep(1);
    for (int i = 0; i < kUpdates; ++i) {
        if (WorkerStop.load() != 0)
            return 0;
        dlg->SetStatus("Kopiere Datei...", CString(("C:\\Ziel\\datei" + std::to_string(i) + ".dll").c_str()));
        dlg->SendMessage(WM_PROGRESS_UPDATE, 0, 0);
        g_sent.store(i + 1);
        if (i % 100 == 99)
            dlg->Progress.StepIt();
    }
    while (WorkerStop.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

// Guards the worker protocol on a terminal: while a worker sends 10,000
// status updates, Ctrl+C asks message 29 and the worker waits at its next
// line (an update under way is still served: no deadlock); No lets it run
// on; Escape and Yes stop it. Every
// update reaches the status line (none dropped by the wake pipe), the last
// one is on the screen, and the outcome is as with the scripted backend:
// Outcome 1, stop word 1.
TEST(ConsoleWorkerThreaded, TenThousandUpdatesWhileCancelIsDeclinedThenConfirmed)
{
    ConsoleSession session;
    ASSERT_TRUE(session.Started()) << session.Error();
    g_sent = 0;
    WorkerStop.store(7);
    CProgressDlg dialog;
    dialog.SetWorker(&UpdatingWorker, &WorkerStop);
    std::string failure;
    int sentWhileAsked = 0;
    std::thread user([&] {
        // A failure must not leave the dialog open for ever: it ends without a question.
        auto fail = [&](const std::string& why) {
            failure = why + "\n" + session.Screen();
            dialog.Outcome.store(0);
            WorkerStop.store(1);
            session.Send("n");
            dialog.PostMessage(WM_CLOSE, 0, 0);
        };
        if (!session.WaitForText("datei"))
            return fail("no status line");
        if (!session.Take(keys::kCtrlC))
            return fail("Ctrl+C not taken");
        if (!session.WaitForText("wirklich abbrechen?"))
            return fail("no question after Ctrl+C");
        // The worker waits at its next line until the question is answered; an update it was
        // sending when the question opened is still served (no deadlock).
        const int before = g_sent.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sentWhileAsked = g_sent.load() - before;
        if (!session.Take("n"))
            return fail("No not taken");
        if (!session.WaitForNoText("wirklich abbrechen?"))
            return fail("the question stays after No");
        if (!WaitUntil([&] { return g_sent.load() == kUpdates; }, std::chrono::seconds(120)))
            return fail("the worker did not send all its updates");
        if (!session.WaitForText("datei" + std::to_string(kUpdates - 1) + ".dll"))
            return fail("the last update is not on the screen");
        if (!session.Take(keys::kEscape))
            return fail("Escape not taken");
        if (!session.WaitForText("wirklich abbrechen?"))
            return fail("no question after Escape");
        if (!session.Take("y"))
            return fail("Yes not taken");
    });
    dialog.DoModal();
    user.join();
    EXPECT_TRUE(failure.empty()) << failure;
    EXPECT_LE(sentWhileAsked, 1);
    EXPECT_EQ(g_sent.load(), kUpdates);
    EXPECT_EQ(session.Backend().TextChanges(1004), static_cast<uint64_t>(kUpdates));
    EXPECT_EQ(dialog.Outcome.load(), 1);
    EXPECT_EQ(WorkerStop.load(), 1);
    EXPECT_FALSE(CProgressDlg::WorkerActive());
}
