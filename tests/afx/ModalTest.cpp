// Modal dialogs through the scripted backend: nesting, results, EndDialog in OnInitDialog, buttons and keys, a stalled loop.
#include "ScriptUi.h"
#include "HookDlg.h"

#include <chrono>
#include <thread>

namespace {

// A dialog whose button 100 runs a second dialog modally from its handler.
class OuterDlg : public CDialog {
public:
    OuterDlg() : CDialog(Template("Outer", {Item("BUTTON", 100, "Inner...")}), 500) { MapCommand(BN_CLICKED, 100, &OuterDlg::OnInner); }
    INT_PTR innerResult = 0;

private:
    void OnInner()
    {
        CDialog inner(Template("Inner"), 501, this);
        innerResult = inner.DoModal();
    }
};

class SelfEndingDlg : public CDialog {
public:
    SelfEndingDlg() : CDialog(Template("Self"), 502) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        EndDialog(IDOK);
        return TRUE;
    }
};

}  // namespace

// Guards the stacking of modal loops: the inner dialog's loop must end before the outer one
// goes on, each with its own result, and the transcript must show them in that order.
TEST(Modal, NestedDialogsEachEndTheirOwnLoop)
{
    ScriptUi ui("dialog 500 click 100\n"
                "dialog 501 click CANCEL\n"
                "dialog 500 click OK\n");
    OuterDlg outer;
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(outer.innerResult, IDCANCEL);
    EXPECT_EQ(ui.Lines("end "), (std::vector<std::string>{"end 501 result=2", "end 500 result=1"}));
    EXPECT_EQ(ui.Backend().Finish(0), 0) << ui.All();
}

// Guards a dialog that ends in OnInitDialog: no answer is taken for it and it is never shown.
TEST(Modal, EndDialogInInitNeedsNoAnswer)
{
    ScriptUi ui("");
    SelfEndingDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ui.Has("end 502 result=1 (never shown)")) << ui.All();
    EXPECT_TRUE(ui.Lines("show ").empty());
}

// Guards the keys: Enter presses the default button (or the focused push button), Escape and
// the close box give IDCANCEL.
TEST(Modal, KeysReachTheRightCommand)
{
    struct Case {
        const char* answer;
        INT_PTR result;
    } cases[] = {
        {"dialog 600 enter\n", IDOK},
        {"dialog 600 escape\n", IDCANCEL},
        {"dialog 600 close\n", IDCANCEL},
    };
    for (const Case& c : cases) {
        ScriptUi ui(c.answer);
        CDialog dialog(Template("Keys"), 600);
        EXPECT_EQ(dialog.DoModal(), c.result) << c.answer;
    }
}

// Guards against a dialog that cannot be created being run: -1 at once, nothing shown.
TEST(Modal, MissingTemplateGivesMinusOne)
{
    ScriptUi ui("");
    CDialog dialog(4711);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(ui.Lines("open ").empty());
}

// Guards the misuse check: running a dialog whose DoModal already runs asserts.
TEST(ModalDeathTest, DoModalTwiceAsserts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    class Recursive : public CDialog {
    public:
        Recursive() : CDialog(Template("Again"), 700) {}
        BOOL OnInitDialog() override
        {
            DoModal();
            return TRUE;
        }
    };
    EXPECT_DEATH(
        {
            ScriptUi ui("");
            Recursive dialog;
            dialog.DoModal();
        },
        "already runs");
}

namespace {

using afxtest::HookDlg;

UINT SleepForever(LPVOID)
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Guards the stall detection: the modal loop's own reads of its state once
// counted as events, so a dialog waiting on a worker that never reports ran
// for ever. It must end with exit 65 within the stall timeout.
TEST(ScriptStall, DialogWaitingOnASilentWorkerEndsWith65)
{
    EXPECT_EXIT(
        {
            // A hang ends the child with 99, so that the test fails instead of hanging.
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(10));
                std::_Exit(99);
            }).detach();
            ScriptUi ui("dialog 50 after 1 click OK\n");
            ui.Backend().SetStallTimeout(std::chrono::milliseconds(300));
            HookDlg dialog;
            dialog.init = [](HookDlg&) { AfxBeginThread(&SleepForever, nullptr); };
            dialog.DoModal();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kScriptExitMismatch), "stalled");
}

}  // namespace
