// The GUI backend with the class library: controls on screen where the template puts them, the
// dialog manager driven by real X input, and the worker protocol of the progress dialog.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "GuiDriver.h"
#include "platform/afx/AfxResource.h"
#include "platform/afx/ResourceModule.h"
#include "platform/ui/gui/GuiFonts.h"
#include "platform/ui/gui/GuiSnapshot.h"
#include "src/install/CProgressDlg.h"
#include "src/wizard/InstallContext.h"

using namespace guitest;

namespace {

constexpr uint32_t kFace = 0xC0C0C0;
constexpr uint32_t kLight = 0xDFDFDF;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// A dialog of a template that checks itself once it is on the screen, then ends.
class ProbeDlg : public CDialog {
public:
    ProbeDlg(UINT id, GuiBackend& backend) : CDialog(id), m_backend(backend) {}
    std::vector<std::string> failures;
    int checked = 0;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 30);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        Check();
        EndDialog(IDOK);
    }

private:
    void Fail(const UiWindow& c, const std::string& what)
    {
        failures.push_back("template " + std::to_string(GetTemplateId()) + " control " +
                           std::to_string(c.controlId) + ": " + what);
    }
    void Check();
    GuiBackend& m_backend;
};

// Every visible control is found on the screen at the rectangle its template
// gives in dialog units, converted with the measured metrics of the dialog's
// font: its frame's corner pixels lie on that rectangle's corners and the
// pixels just outside are the dialog's face.
void ProbeDlg::Check()
{
    DialogTemplate t;
    ASSERT_TRUE(AfxResourceModule(AfxGetResourceHandle())->FindDialog(static_cast<int>(GetTemplateId()), t));
    const GuiFonts::Metrics m = GuiFonts::Measure(t.faceName, MulDiv(t.pointSize * 10, 96, 720), t.weight, t.italic);
    auto px = [&](int du) { return MulDiv(du, m.averageWidth, 4); };
    auto py = [&](int du) { return MulDiv(du, m.height, 8); };
    GuiDialogWindow* window = m_backend.WindowOf(m_hWnd);
    ASSERT_NE(window, nullptr);
    Fl::flush();
    const GuiSnapshot shot = GuiSnapshot::Of(*window);
    ASSERT_GT(shot.width, 0);
    const int ox = window->ClientX();
    const int oy = window->ClientY();
    const UiWindow* dialog = DialogManager::Get().Find(m_hWnd);
    ASSERT_NE(dialog, nullptr);
    // The client area is the template's size.
    EXPECT_EQ(shot.width - 2 * ox, px(t.cx));
    EXPECT_EQ(shot.height - oy - ox, py(t.cy));

    std::vector<RECT> rects;
    for (const DialogItemTemplate& item : t.items)
        rects.push_back(RECT{px(item.x), py(item.y), px(item.x + item.cx), py(item.y + item.cy)});
    auto free = [&](int x, int y, size_t self) {
        for (size_t i = 0; i < rects.size(); ++i) {
            if (i != self && (t.items[i].style & WS_VISIBLE) && x >= rects[i].left - 1 && x <= rects[i].right &&
                y >= rects[i].top - 1 && y <= rects[i].bottom)
                return false;
        }
        return true;
    };
    for (size_t i = 0; i < t.items.size(); ++i) {
        const DialogItemTemplate& item = t.items[i];
        const UiWindow& c = *dialog->children[i];
        if (!c.visible)
            continue;
        const RECT r = rects[i];
        if (c.rect.left != r.left || c.rect.top != r.top || c.rect.right != r.right || c.rect.bottom != r.bottom)
            Fail(c, "the class library placed it elsewhere");
        auto at = [&](int x, int y) { return shot.At(ox + x, oy + y); };
        auto expect = [&](int x, int y, uint32_t colour, const char* what) {
            if (at(x, y) != colour) {
                char text[160];
                std::snprintf(text, sizeof text, "%s at (%d,%d) is %06X, not %06X", what, x, y, at(x, y), colour);
                Fail(c, text);
            }
            ++checked;
        };
        auto outside = [&] {
            if (free(r.left - 1, r.top - 1, i))
                expect(r.left - 1, r.top - 1, kFace, "outside top-left");
            if (free(r.right, r.bottom, i))
                expect(r.right, r.bottom, kFace, "outside bottom-right");
        };
        std::string cls = item.windowClass;
        for (char& ch : cls)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const DWORD buttonType = item.style & BS_TYPEMASK;
        const DWORD staticType = item.style & SS_TYPEMASK;
        if (cls == "BUTTON" && (buttonType == BS_PUSHBUTTON || buttonType == BS_DEFPUSHBUTTON)) {
            if (c.style & BS_FLAT)
                continue;
            // The default frame is on the focused push button, else on the default button.
            const UiWindow* focus = DialogManager::Get().Find(DialogManager::Get().Focus());
            const bool focusOnPush = focus && focus->parent == dialog && focus->IsPushButton();
            const bool isDefault = focusOnPush ? focus == &c : (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            expect(r.left, r.top, isDefault ? kBlack : kLight, "top-left corner");
            if (isDefault)
                expect(r.left + 1, r.top + 1, kLight, "inside the default frame");
            expect(r.right - 1, r.bottom - 1, kBlack, "bottom-right corner");
            outside();
        } else if ((cls == "EDIT" || cls == "LISTBOX") && (item.style & WS_BORDER)) {
            expect(r.left, r.top, kShadow, "sunken top-left");
            expect(r.right - 1, r.bottom - 1, kWhite, "sunken bottom-right");
            outside();
        } else if (cls == "MSCTLS_PROGRESS32") {
            expect(r.left, r.top, kShadow, "top-left");
            expect(r.right - 1, r.bottom - 1, kShadow, "bottom-right");
            outside();
        } else if (cls == "STATIC" && staticType == SS_BLACKFRAME) {
            expect(r.left, r.top, kBlack, "top-left");
            expect(r.right - 1, r.bottom - 1, kBlack, "bottom-right");
        } else if (cls == "STATIC" && staticType == SS_BITMAP) {
            std::vector<uint8_t> dib;
            ASSERT_TRUE(AfxResourceModule(AfxGetResourceHandle())->FindBitmap(item.textOrdinal, dib));
            const GuiImage image = GuiImage::FromDib(dib.data(), dib.size());
            auto pixel = [&](int x, int y) {
                const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3];
                return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            };
            expect(r.left, r.top, pixel(0, 0), "first pixel of the bitmap");
            expect(r.left + image.width - 1, r.top + image.height - 1, pixel(image.width - 1, image.height - 1),
                   "last pixel of the bitmap");
        }
    }
}

TEST(GuiDialog, EveryControlIsOnScreenWhereTheTemplateAndTheFontPutIt)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    int checked = 0;
    for (UINT id : {129u, 133u, 136u, 159u, 160u, 163u, 164u, 1536u}) {
        ProbeDlg dialog(id, ui.Backend());
        EXPECT_EQ(dialog.DoModal(), IDOK) << id;
        for (const std::string& f : dialog.failures)
            ADD_FAILURE() << f;
        EXPECT_GT(dialog.checked, 0) << id;
        checked += dialog.checked;
    }
    EXPECT_GT(checked, 60);
}

// Bad input on a page: a picture whose bitmap the resources lack stays empty (the page still
// shows), and a text with the bytes 0x80-0x9F is drawn (as the Windows-1252 characters).
class OddPageDlg : public CDialog {
public:
    static DialogTemplate Make()
    {
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
        t.title = "Seite \x80 \x8A\x9A";
        t.pointSize = 8;
        t.faceName = "MS Sans Serif";
        t.cx = 200;
        t.cy = 100;
        DialogItemTemplate picture;
        picture.windowClass = "STATIC";
        picture.id = 1000;
        picture.style = WS_CHILD | WS_VISIBLE | SS_BITMAP;
        picture.textOrdinal = 9999;  // no such bitmap
        picture.x = 5;
        picture.y = 5;
        picture.cx = 60;
        picture.cy = 60;
        DialogItemTemplate label = picture;
        label.id = 1001;
        label.style = WS_CHILD | WS_VISIBLE | SS_LEFT;
        label.textOrdinal = -1;
        label.text = "\x80\x84\x8A\x93\x9A\x9F";
        label.x = 80;
        label.cx = 100;
        label.cy = 10;
        t.items = {picture, label};
        return t;
    }
    explicit OddPageDlg(GuiBackend& backend) : CDialog(Make(), 901), m_backend(backend) {}
    int pictureInk = -1;
    int labelInk = -1;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 30);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        GuiDialogWindow* window = m_backend.WindowOf(m_hWnd);
        Fl::flush();
        const GuiSnapshot shot = GuiSnapshot::Of(*window);
        auto ink = [&](int id) {
            const UiWindow* c = DialogManager::Get().Find(GetDlgItem(id)->GetSafeHwnd());
            int count = 0;
            for (int y = c->rect.top; y < c->rect.bottom; ++y)
                for (int x = c->rect.left; x < c->rect.right; ++x)
                    count += shot.At(window->ClientX() + x, window->ClientY() + y) != kFace;
            return count;
        };
        pictureInk = ink(1000);
        labelInk = ink(1001);
        EndDialog(IDOK);
    }

private:
    GuiBackend& m_backend;
};

TEST(GuiDialog, AMissingBitmapAndOddBytesDoNotFailThePage)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    OddPageDlg dialog(ui.Backend());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.pictureInk, 0);
    EXPECT_GT(dialog.labelInk, 20);
}

// The dialog of the table: it records every command and ends only with IDCANCEL.
class TableDlg : public CDialog {
public:
    TableDlg() : CDialog(159) {}
    std::vector<int> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (HIWORD(wParam) == BN_CLICKED)
            commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDCANCEL)
            return CDialog::OnCommand(wParam, lParam);
        return TRUE;
    }
};

// The dialog manager's rules as a user meets them: real key presses, typing and
// clicks under the X server, each with the focus, the command and the texts it leads to.
TEST(GuiDialog, KeysTypingAndClicksGoThroughTheDialogManager)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    TableDlg dialog;
    struct Row {
        std::vector<std::string> action;  // xdotool arguments; {"click", "ID"} clicks control ID
        int focus;                        // expected focused control id afterwards, 0: not checked
        int command;                      // the command it gives, 0: none
        int edit;                         // an edit whose text is checked, 0: none
        const char* text;                 // Windows-1252
    };
    const std::vector<Row> table = {
        {{}, 1010, 0, 0, nullptr},                                         // the first tab stop
        {{"type", "--delay", "5", "Müller & Söhne"}, 1010, 0, 1010, "M\xFCller & S\xF6hne"},
        {{"key", "BackSpace"}, 1010, 0, 1010, "M\xFCller & S\xF6hn"},
        {{"key", "Home"}, 1010, 0, 1010, "M\xFCller & S\xF6hn"},           // the caret moves, the text stays
        {{"type", "X"}, 1010, 0, 1010, "XM\xFCller & S\xF6hn"},            // typed at the caret
        {{"key", "End", "Left", "BackSpace"}, 1010, 0, 1010, "XM\xFCller & S\xF6n"},
        {{"key", "Delete"}, 1010, 0, 1010, "XM\xFCller & S\xF6"},
        {{"key", "Tab"}, 1011, 0, 0, nullptr},
        {{"type", "--delay", "5", "Jörg €"}, 1011, 0, 1011, "J\xF6rg \x80"},
        {{"key", "Tab"}, 1046, 0, 0, nullptr},                             // the disabled Continue is skipped
        {{"key", "Tab"}, IDCANCEL, 0, 0, nullptr},
        {{"key", "Tab"}, 1010, 0, 0, nullptr},                             // round to the first
        {{"key", "shift+Tab"}, IDCANCEL, 0, 0, nullptr},
        {{"key", "alt+b"}, 1011, 0, 0, nullptr},                           // a label passes its letter on
        {{"key", "alt+z"}, 0, 1046, 0, nullptr},                           // a button's letter presses it
        {{"click", "1010"}, 1010, 0, 0, nullptr},
        {{"click", "1046"}, 0, 1046, 0, nullptr},
        {{"click", "1"}, 0, 0, 0, nullptr},                                // the disabled default does nothing
        {{"key", "Return"}, 0, 1046, 0, nullptr},                          // Enter: the focused push button
        {{"key", "Escape"}, 0, IDCANCEL, 0, nullptr},
    };
    std::vector<std::string> failures;
    std::atomic<bool> started{false};
    std::atomic<bool> driverDone{false};
    std::thread driver([&] {
        DoneOnExit done(driverDone);
        if (!WaitFor([&] { return dialog.GetSafeHwnd() && DialogManager::Get().Find(dialog.GetSafeHwnd()) &&
                                  DialogManager::Get().Find(dialog.GetSafeHwnd())->shown; })) {
            failures.push_back("the dialog is never shown");
            return;
        }
        started = true;
        WaitInputDone(ui.Backend());
        size_t seen = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            const Row& row = table[i];
            if (!RunOnUiThread([&] { return dialog.GetSafeHwnd() != nullptr; })) {
                failures.push_back("the dialog ended before row " + std::to_string(i));
                return;
            }
            std::vector<std::string> args = row.action;
            if (args.size() == 2 && args[0] == "click") {
                const int id = std::stoi(args[1]);
                args = RunOnUiThread([&] { return ClickAt(ui.Backend(), dialog.GetDlgItem(id)->GetSafeHwnd()); });
            }
            if (!args.empty() && !RunXdotool(args))
                failures.push_back("row " + std::to_string(i) + ": xdotool failed");
            WaitInputDone(ui.Backend());
            if (row.command == IDCANCEL) {
                // The dialog ends with it.
                return;
            }
            RunOnUiThread([&] {
                const std::string where = "row " + std::to_string(i) + ": ";
                CWnd* focus = CWnd::GetFocus();
                const int focusId = focus ? focus->GetDlgCtrlID() : -999;
                if (row.focus && focusId != row.focus)
                    failures.push_back(where + "focus on " + std::to_string(focusId) + ", not " + std::to_string(row.focus));
                std::vector<int> now(dialog.commands.begin() + static_cast<long>(seen), dialog.commands.end());
                seen = dialog.commands.size();
                const std::vector<int> want = row.command ? std::vector<int>{row.command} : std::vector<int>{};
                if (now != want)
                    failures.push_back(where + std::to_string(now.size()) + " commands, first " +
                                       (now.empty() ? std::string("none") : std::to_string(now[0])));
                if (row.edit) {
                    CString text;
                    dialog.GetDlgItemText(row.edit, text);
                    if (std::string(text) != row.text)
                        failures.push_back(where + "edit holds \"" + std::string(text) + "\"");
                }
            });
        }
    });
    const INT_PTR result = dialog.DoModal();
    ServeUntilDone(driverDone);
    driver.join();
    EXPECT_TRUE(started.load());

    EXPECT_EQ(result, IDCANCEL);
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
}

// The worker protocol under the GUI: a worker sends 10,000 status updates while the user
// presses Cancel and answers No, then Cancel and Yes. No deadlock, no update lost, and the
// outcome is the one of the scripted runs: stopped by the user, Outcome 1.
std::atomic<int> g_sent{0};
std::atomic<bool> g_allSent{false};
std::atomic<bool> g_declined{false};
constexpr int kUpdates = 10000;

UINT UpdatesWorker(LPVOID param)
{
    auto* dlg = static_cast<CProgressDlg*>(param);
    dlg->Progress.SetRange(0, 100);
    for (int i = 0; i < kUpdates; ++i) {
        if (WorkerStop.load() != 0)
            return 0;
        dlg->SetStatus("Kopiere Datei...", CString(("C:\\Dest\\file" + std::to_string(i)).c_str()));
        dlg->SendMessage(WM_PROGRESS_UPDATE, 0, 0);
        g_sent.fetch_add(1);
        if (i % 100 == 0)
            dlg->Progress.SetPos(i / 100);
        // Past half way the worker slows down until the user has declined once, so that a fast
        // machine cannot finish before the user's first answer.
        if (i >= kUpdates / 2 && !g_declined.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    g_allSent = true;
    // The user has not confirmed yet: wait for the stop word, as at a check point.
    while (WorkerStop.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

class CountingProgressDlg : public CProgressDlg {
public:
    std::atomic<int> handled{0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PROGRESS_UPDATE)
            handled.fetch_add(1);
        return CProgressDlg::WindowProc(message, wParam, lParam);
    }
};

TEST(GuiDialog, WorkerUpdatesWhileTheUserCancelsAndAnswersNoThenYes)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    g_sent = 0;
    g_allSent = false;
    g_declined = false;
    CountingProgressDlg dialog;
    dialog.SetWorker(&UpdatesWorker, &WorkerStop);
    std::vector<std::string> failures;
    int sentWhileAsked = 0;
    std::thread driver([&] {
        // Each key goes out once the window it is for has the keyboard: the dialog serves the
        // worker while it is still being shown, and a box gives the keyboard back when it ends.
        auto boxOpen = [&] {
            const UiWindow* top = TopModal();
            return top && top->kind == WindowKind::MsgBox && HasKeyboard(ui.Backend(), top);
        };
        auto dialogOpen = [&] {
            const UiWindow* top = TopModal();
            return top && top->kind != WindowKind::MsgBox && HasKeyboard(ui.Backend(), top);
        };
        if (!WaitFor([&] { return g_sent.load() >= 500 && dialogOpen(); }))
            failures.push_back("the worker does not run or the dialog is not shown");
        RunXdotool({"key", "Escape"});
        if (!WaitFor(boxOpen))
            failures.push_back("Cancel asks nothing");
        // While the box waits for the user the worker waits at its next line; an update it was
        // sending when the box opened is still served.
        const int before = g_sent.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sentWhileAsked = g_sent.load() - before;
        RunXdotool({"key", "n"});
        if (!WaitFor(dialogOpen))
            failures.push_back("No leaves the box open");
        g_declined = true;
        if (!WaitFor([] { return g_sent.load() >= 5000 || g_allSent.load(); }))
            failures.push_back("the worker stops after No");
        RunXdotool({"key", "Escape"});
        if (!WaitFor(boxOpen))
            failures.push_back("the second Cancel asks nothing");
        RunXdotool({"key", "Return"});  // Yes is the box's default button
    });
    dialog.DoModal();
    driver.join();
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    EXPECT_LE(sentWhileAsked, 1);
    EXPECT_EQ(dialog.Outcome.load(), 1);
    EXPECT_EQ(WorkerStop.load(), 1);
    EXPECT_EQ(dialog.handled.load(), g_sent.load()) << "an update was lost";
    EXPECT_GE(g_sent.load(), 5000);
}

// A worker that never reports: the GUI stays usable while the dialog waits for it (no event
// from the worker is needed to take the user's Cancel), and the run ends as the user chose.
UINT SilentWorker(LPVOID /*param*/)
{
    while (WorkerStop.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

TEST(GuiDialog, ASilentWorkerNeverStallsTheUser)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    CountingProgressDlg dialog;
    dialog.SetWorker(&SilentWorker, &WorkerStop);
    std::vector<std::string> failures;
    std::thread driver([&] {
        if (!WaitFor([&] {
                const UiWindow* top = TopModal();
                return top && top->templateId == 133 && top->shown;
            }))
            failures.push_back("the dialog is never shown");
        const auto cancel = RunOnUiThread([&] { return ClickAt(ui.Backend(), dialog.GetDlgItem(IDCANCEL)->GetSafeHwnd()); });
        RunXdotool(cancel);
        if (!WaitFor([&] {
                const UiWindow* top = TopModal();
                return top && top->kind == WindowKind::MsgBox && HasKeyboard(ui.Backend(), top);
            }))
            failures.push_back("Cancel asks nothing: the dialog waits on its worker");
        RunXdotool({"key", "alt+y"});
        RunXdotool({"key", "alt+j"});  // Yes, whichever language the system's buttons speak
    });
    dialog.DoModal();
    driver.join();
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    EXPECT_EQ(dialog.Outcome.load(), 1);
    EXPECT_EQ(dialog.handled.load(), 0);
}

}  // namespace
