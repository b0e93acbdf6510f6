// Window timers: delivered in simulated time, in the order their periods give, and stopped by KillTimer.
#include "ScriptUi.h"

#include <algorithm>
#include <chrono>

#include "platform/afx/UiThread.h"

namespace {

// Timer 2 every 2 ms and timer 1 every 200 ms, as a start-up window sets them; timer 2 is
// stopped at its third tick, timer 1 ends the dialog at its second tick.
class TimerDlg : public CDialog {
public:
    TimerDlg() : CDialog(Template("Timers"), 102) {}
    std::vector<UINT_PTR> ticks;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(2, 2, nullptr);
        SetTimer(1, 200, nullptr);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        ticks.push_back(id);
        const auto count = std::count(ticks.begin(), ticks.end(), id);
        if (id == 2 && count == 3)
            KillTimer(2);
        if (id == 1 && count == 2)
            EndDialog(IDOK);
    }
};

}  // namespace

// Guards the order of timers by period and KillTimer, without real waiting.
TEST(Timer, DeliveredInSimulatedTimeByPeriod)
{
    ScriptUi ui("");
    TimerDlg dialog;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(dialog.ticks, (std::vector<UINT_PTR>{2, 2, 2, 1, 1}));
    EXPECT_EQ(ui.Lines("timer "), (std::vector<std::string>{"timer 102 2 t=2", "timer 102 2 t=4", "timer 102 2 t=6",
                                                             "timer 102 1 t=200", "timer 102 1 t=400"}));
}

// Guards the run order of a dialog with an answer and a timer: the answer goes first, since a
// user acts on what is shown; the timers of a window stop with it.
TEST(Timer, AnswersComeBeforeTimersAndTimersDieWithTheirWindow)
{
    ScriptUi ui("dialog 102 click CANCEL\n");
    TimerDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.ticks.empty());
    EXPECT_FALSE(UiThread::Get().HasTimers());
}
