// The native backend with the class library: controls on the screen where the template and the real
// dialog font put them, and the worker protocol of the progress dialog under real input.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Win32Driver.h"
#include "platform/afx/AfxResource.h"
#include "platform/afx/ResourceModule.h"
#include "src/install/CProgressDlg.h"
#include "src/wizard/InstallContext.h"

using namespace wintest;

namespace {

// A dialog of a template that checks itself once it is on the screen, then ends.
class ProbeDlg : public CDialog {
public:
    ProbeDlg(UINT id, Win32Backend& backend) : CDialog(id), m_backend(backend) {}
    std::vector<std::string> failures;
    int checked = 0;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 50);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        if (id == 1) {
            // Painted now; the system puts the window's pixels on the screen while the loop runs on.
            if (void* window = m_backend.NativeWindow(m_hWnd))
                probe::PaintNow(window);
            SetTimer(2, 300);
            return;
        }
        Check();
        EndDialog(IDOK);
    }

private:
    void Fail(int control, const std::string& what)
    {
        failures.push_back("template " + std::to_string(GetTemplateId()) + " control " + std::to_string(control) +
                           ": " + what);
    }
    void Check();
    Win32Backend& m_backend;
};

// Every visible control is on the screen at the rectangle its template gives in dialog units,
// converted with the base units the system measures for the template's font (not the backend's
// own measurement): the system's window has that rectangle, its frame's corner pixels are drawn
// there, and the pixels just outside are the dialog's face.
void ProbeDlg::Check()
{
    DialogTemplate t;
    ASSERT_TRUE(AfxResourceModule(AfxGetResourceHandle())->FindDialog(static_cast<int>(GetTemplateId()), t));
    int baseX = 0;
    int baseY = 0;
    probe::DialogBaseUnits(t.faceName, MulDiv(t.pointSize * 10, 96, 720), t.weight, t.italic, baseX, baseY);
    ASSERT_GT(baseX, 0);
    auto px = [&](int du) { return MulDiv(du, baseX, 4); };
    auto py = [&](int du) { return MulDiv(du, baseY, 8); };
    void* window = m_backend.NativeWindow(m_hWnd);
    ASSERT_NE(window, nullptr);
    const probe::Box client = probe::ClientOnScreen(window);
    EXPECT_EQ(client.right - client.left, px(t.cx)) << GetTemplateId();
    EXPECT_EQ(client.bottom - client.top, py(t.cy)) << GetTemplateId();
    const UiWindow* dialog = DialogManager::Get().Find(m_hWnd);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->children.size(), t.items.size());

    std::vector<probe::Box> rects;
    for (const DialogItemTemplate& item : t.items)
        rects.push_back(probe::Box{px(item.x), py(item.y), px(item.x + item.cx), py(item.y + item.cy)});
    // A point of the client area that no other visible control covers.
    auto free = [&](int x, int y, size_t self) {
        for (size_t i = 0; i < rects.size(); ++i) {
            if (i != self && (t.items[i].style & WS_VISIBLE) && x >= rects[i].left - 1 && x <= rects[i].right &&
                y >= rects[i].top - 1 && y <= rects[i].bottom)
                return false;
        }
        return x >= 0 && y >= 0 && x < client.right - client.left && y < client.bottom - client.top;
    };
    const long face = probe::FaceColour();
    for (size_t i = 0; i < t.items.size(); ++i) {
        const DialogItemTemplate& item = t.items[i];
        const UiWindow& c = *dialog->children[i];
        if (!c.visible)
            continue;
        const int id = c.controlId;
        const probe::Box r = rects[i];
        void* native = m_backend.NativeWindow(c.handle);
        if (!native) {
            Fail(id, "has no window of the system");
            continue;
        }
        const probe::Box s = probe::WindowOnScreen(native);
        const probe::Box on{s.left - client.left, s.top - client.top, s.right - client.left, s.bottom - client.top};
        ++checked;
        const bool combo = (c.kind == WindowKind::ComboBox);
        if (on.left != r.left || on.top != r.top || on.right != r.right || (on.bottom != r.bottom && !combo)) {
            char text[160];
            std::snprintf(text, sizeof text, "the system shows it at (%d,%d)-(%d,%d), not (%d,%d)-(%d,%d)", on.left,
                          on.top, on.right, on.bottom, r.left, r.top, r.right, r.bottom);
            Fail(id, text);
            continue;
        }
        auto at = [&](int x, int y) { return probe::ScreenPixel(client.left + x, client.top + y); };
        auto expect = [&](int x, int y, bool same, long colour, const char* what) {
            const long seen = at(x, y);
            ++checked;
            if ((seen == colour) != same) {
                char text[160];
                std::snprintf(text, sizeof text, "%s at (%d,%d) is %06lX, %s %06lX", what, x, y, seen,
                              same ? "not" : "the same as", colour);
                Fail(id, text);
            }
        };
        auto outside = [&] {
            if (free(r.left - 1, r.top - 1, i))
                expect(r.left - 1, r.top - 1, true, face, "outside top-left");
            if (free(r.right, r.bottom, i))
                expect(r.right, r.bottom, true, face, "outside bottom-right");
        };
        std::string cls = item.windowClass;
        for (char& ch : cls)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const DWORD buttonType = item.style & BS_TYPEMASK;
        const DWORD staticType = item.style & SS_TYPEMASK;
        if (cls == "BUTTON" && (buttonType == BS_PUSHBUTTON || buttonType == BS_DEFPUSHBUTTON) && !(c.style & BS_FLAT)) {
            expect(r.right - 1, r.bottom - 1, false, face, "the frame's bottom-right corner");
            outside();
        } else if (cls == "COMBOBOX") {
            // The system makes a combo box as high as its closed field; the template's height includes the list.
            continue;
        } else if ((cls == "EDIT" || cls == "LISTBOX") && ((item.style & WS_BORDER) || (item.exStyle & 0x200))) {
            expect(r.left, r.top, false, face, "the sunken frame's top-left");
            outside();
        } else if (cls == "MSCTLS_PROGRESS32") {
            expect(r.left, r.top, false, face, "the bar's frame");
            outside();
        } else if (cls == "STATIC" && staticType == SS_BITMAP) {
            std::vector<uint8_t> dib;
            ASSERT_TRUE(AfxResourceModule(AfxGetResourceHandle())->FindBitmap(item.textOrdinal, dib));
            int width = 0;
            int height = 0;
            const long first = probe::DibPixel(dib, 0, 0, width, height);
            expect(r.left, r.top, true, first, "the bitmap's first pixel");
            const int lx = std::min(width, r.right - r.left) - 1;
            const int ly = std::min(height, r.bottom - r.top) - 1;
            expect(r.left + lx, r.top + ly, true, probe::DibPixel(dib, lx, ly, width, height), "a later pixel of the bitmap");
            // Every row as the bitmap has it, near the left edge and in the middle: no line of the
            // system's own across the picture.
            for (int y = 0; y <= ly; ++y) {
                for (const int x : {std::min(3, lx), lx / 2})
                    expect(r.left + x, r.top + y, true, probe::DibPixel(dib, x, y, width, height), "a row of the bitmap");
            }
        }
    }
}

TEST(Win32Dialog, EveryControlIsOnScreenWhereTheTemplateAndTheFontPutIt)
{
    NativeUi ui;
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

// The worker protocol under the native windows: a worker sends 10,000 status updates while the
// user presses Cancel and answers No in the system's box, then Cancel and Yes. No deadlock, no
// update lost (the box runs while the worker's SendMessage is served), and the outcome of the
// scripted runs: stopped by the user, Outcome 1.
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
        // Past half way the worker slows down until the user has declined once.
        if (i >= kUpdates / 2 && !g_declined.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    g_allSent = true;
    while (WorkerStop.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

// The progress dialog's two status lines.
constexpr int kActionTextId = 1003;
constexpr int kFileTextId = 1004;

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

TEST(Win32Dialog, WorkerUpdatesWhileTheUserCancelsAndAnswersNoThenYes)
{
    NativeUi ui;
    ASSERT_TRUE(ui.Ok());
    g_sent = 0;
    g_allSent = false;
    g_declined = false;
    WorkerStop = 0;
    CountingProgressDlg dialog;
    dialog.SetWorker(&UpdatesWorker, &WorkerStop);
    std::vector<std::string> failures;
    std::thread driver([&] {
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
        // The status lines the program paints stand on the dialog's own face (the system's colour),
        // not on the classic grey: a pixel right of the short file name, in the middle of the line.
        for (const int id : {kActionTextId, kFileTextId}) {
            long seen = -1;
            const probe::Box line = RunOnUiThread([&] {
                CWnd* label = dialog.GetDlgItem(id);
                void* native = label ? ui.Backend().NativeWindow(label->GetSafeHwnd()) : nullptr;
                const probe::Box box = native ? probe::WindowOnScreen(native) : probe::Box{};
                seen = probe::ScreenPixel(box.right - 3, (box.top + box.bottom) / 2);
                return box;
            });
            if (line.right <= line.left || seen != probe::FaceColour())
                failures.push_back("status line " + std::to_string(id) + " is not on the dialog's face: " +
                                   std::to_string(seen) + " beside " + std::to_string(probe::FaceColour()));
        }
        // The box opens over the middle of its owner: the pointer there keeps the keyboard on both.
        probe::RunXdotool(RunOnUiThread([&] { return MoveOver(ui.Backend(), dialog.GetSafeHwnd()); }));
        probe::RunXdotool({"key", "Escape"});
        if (!WaitFor(boxOpen))
            failures.push_back("Cancel asks nothing");
        probe::RunXdotool({"key", "n"});  // the system's box: N is its No button
        if (!WaitFor(dialogOpen))
            failures.push_back("No leaves the box open");
        g_declined = true;
        if (!WaitFor([] { return g_sent.load() >= 5000 || g_allSent.load(); }))
            failures.push_back("the worker stops after No");
        probe::RunXdotool({"key", "Escape"});
        if (!WaitFor(boxOpen))
            failures.push_back("the second Cancel asks nothing");
        probe::RunXdotool({"key", "Return"});  // Yes is the box's default button
    });
    dialog.DoModal();
    driver.join();
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    EXPECT_EQ(dialog.Outcome.load(), 1);
    EXPECT_EQ(WorkerStop.load(), 1);
    EXPECT_EQ(dialog.handled.load(), g_sent.load()) << "an update was lost";
    EXPECT_GE(g_sent.load(), 5000);
}

}  // namespace
