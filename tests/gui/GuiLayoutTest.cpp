// What the user sees of the program's dialogs in the GUI: texts shown whole, scroll bars, placement, the progress bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiDriver.h"
#include "platform/afx/AfxResource.h"
#include "platform/afx/CClientDC.h"
#include "platform/afx/CListBox.h"
#include "platform/ui/gui/GuiControl.h"
#include "platform/ui/gui/GuiStyle.h"
#include "platform/ui/gui/GuiSnapshot.h"
#include "platform/win/WinReg.h"
#include "src/install/COverwriteDlg.h"
#include "tests/support/TempMachine.h"

using namespace guitest;

namespace {

constexpr DWORD kDsAbsAlignForTests = 0x0001;  // the template's position is on the screen

// True when the rows [top, bottom) of `shot`, inside columns [left, right), hold text ink (a dark pixel: the
// glyphs are smoothed, so a short word may have no pixel of the pure text colour).
bool HasInk(const GuiSnapshot& shot, int left, int right, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const uint32_t c = shot.At(x, y);
            if ((c >> 16) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60)
                return true;
        }
    }
    return false;
}

// The overwrite question, photographed once it is on the screen, then answered No.
class ShotOverwriteDlg : public COverwriteDlg {
public:
    ShotOverwriteDlg(GuiBackend& backend) : COverwriteDlg(nullptr), m_backend(backend) {}
    GuiSnapshot shot;
    int ox = 0, oy = 0;
    RECT text{}, yes{}, dialog{};
    int lineHeight = 0;
    int lines = 0;  // the lines the message needs at the control's width and font

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = COverwriteDlg::OnInitDialog();
        SetTimer(1, 30);
        return result;
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        GuiDialogWindow* window = m_backend.WindowOf(m_hWnd);
        Fl::flush();
        shot = GuiSnapshot::Of(*window);
        ox = window->ClientX();
        oy = window->ClientY();
        text = DialogManager::Get().Find(GetDlgItem(1001)->GetSafeHwnd())->rect;
        yes = DialogManager::Get().Find(GetDlgItem(IDOK)->GetSafeHwnd())->rect;
        dialog = DialogManager::Get().Find(m_hWnd)->rect;
        CClientDC dc(GetDlgItem(1001));
        dc.SelectObject(GetDlgItem(1001)->GetFont());
        RECT need{0, 0, text.right - text.left, 0};
        lineHeight = dc.DrawText("X", -1, &need, DT_CALCRECT);
        need = RECT{0, 0, text.right - text.left, 0};
        lines = dc.DrawText(QuestionText, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX) / lineHeight;
        OnCancel();
    }

private:
    GuiBackend& m_backend;
};

// Guards the overwrite question's text: the template's text control holds
// four lines, the message of an older file with a demo path needs six once its
// first line wraps, and "Überschreiben?" was cut in half. Every line of the
// message must be drawn inside the text, and the buttons below it.
TEST(GuiLayout, TheOverwriteQuestionShowsItsWholeMessage)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    CString format;
    ASSERT_TRUE(AfxLoadString(1, format));
    ShotOverwriteDlg question(ui.Backend());
    question.QuestionText.Format(format, "C:\\Programme\\Velmorix\\Demo-Modul\\Bin\\demo.dll", 5, 3, 2002, 9, 7, 6,
                                 3, 2002, 10, 15);
    question.DoModal();
    ASSERT_GT(question.shot.width, 0);
    if (const char* dir = std::getenv("VEL_TEST_SHOTS")) {
        std::string error;
        question.shot.WritePpm(std::string(dir) + "/overwrite.ppm", error);
    }
    ASSERT_GE(question.lines, 6) << "the message no longer wraps: the test shows nothing";
    const RECT& t = question.text;
    // The control is tall enough for every line, and the buttons stand below it.
    EXPECT_GE(t.bottom - t.top, question.lines * question.lineHeight);
    EXPECT_GE(question.yes.top, t.bottom);
    EXPECT_GE(question.dialog.bottom - question.dialog.top, question.yes.bottom);
    // On the screen: ink on every line of the message but the empty one, down to "Überschreiben?" above the buttons.
    const int left = question.ox + t.left;
    const int right = question.ox + t.right;
    int inked = 0;
    for (int line = 0; line < question.lines; ++line) {
        const int top = question.oy + t.top + line * question.lineHeight;
        inked += HasInk(question.shot, left, right, top, std::min(top + question.lineHeight, question.oy + t.bottom));
    }
    EXPECT_EQ(inked, question.lines - 1);
    const int last = question.oy + t.top + (question.lines - 1) * question.lineHeight;
    EXPECT_TRUE(HasInk(question.shot, left, right, last + question.lineHeight / 2, last + question.lineHeight))
        << "the lower half of the last line is cut";
}

// The host page with its list filled, looked at, its horizontal bar's right arrow clicked, looked at again.
class HostListDlg : public CDialog {
public:
    HostListDlg(GuiBackend& backend, std::vector<std::string> entries)
        : CDialog(164), m_backend(backend), m_entries(std::move(entries))
    {
    }
    bool vertical = false, horizontal = false, active = false;
    int leftAfterClick = -1;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        auto* list = static_cast<CListBox*>(GetDlgItem(1014));
        for (const std::string& e : m_entries)
            list->AddString(e.c_str());
        list->SetCurSel(0);
        SetTimer(1, 30);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        GuiControl* widget = Widget();
        if (id == 1) {
            Fl::flush();
            vertical = widget->VerticalBarShown();
            horizontal = widget->HorizontalBarShown();
            active = widget->HorizontalBarActive();
            if (!horizontal) {
                EndDialog(IDOK);
                return;
            }
            // The right arrow of the bar, as a user clicks it (the events are read when this handler has returned).
            GuiDialogWindow* window = m_backend.WindowOf(m_hWnd);
            const int x = window->x() + widget->x() + widget->w() - 2 - GuiStyle::kScrollBar / 2 -
                          (vertical ? GuiStyle::kScrollBar : 0);
            const int y = window->y() + widget->y() + widget->h() - 2 - GuiStyle::kScrollBar / 2;
            for (int i = 0; i < 3; ++i)
                RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
            SetTimer(2, 300);
            return;
        }
        leftAfterClick = widget->LeftOffset();
        EndDialog(IDOK);
    }

private:
    GuiControl* Widget() const
    {
        const UiWindow* dialog = DialogManager::Get().Find(m_hWnd);
        for (size_t i = 0; i < dialog->children.size(); ++i) {
            if (dialog->children[i]->controlId == 1014)
                return m_backend.WindowOf(m_hWnd)->Control(static_cast<int>(i) + 1);
        }
        return nullptr;
    }
    GuiBackend& m_backend;
    std::vector<std::string> m_entries;
};

// Guards the host list's scroll bars: list 1014 has WS_HSCROLL as well as
// WS_VSCROLL, but only the vertical bar was drawn (always), so a location
// wider than the list was clipped with no way to see its end. Each bar is
// there when its direction needs scrolling, and the horizontal one scrolls.
TEST(GuiLayout, TheHostListHasTheScrollBarsItsStyleAndEntriesNeed)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    HostListDlg wide(ui.Backend(), {"AutoCAD 2000\tR15.0\tDeutsch\tC:\\Program Files\\AutoCAD 2000 Deutsch\\Programm",
                                    "AutoCAD 2000i\tR15.0\tDeutsch\tC:\\Program Files\\AutoCAD 2000i Deutsch\\Programm"});
    wide.DoModal();
    EXPECT_TRUE(wide.horizontal) << "a location wider than the list has no horizontal bar";
    EXPECT_TRUE(wide.active);
    EXPECT_FALSE(wide.vertical) << "two entries fit: no vertical bar";
    EXPECT_GT(wide.leftAfterClick, 0) << "the right arrow does not scroll";

    HostListDlg narrow(ui.Backend(), {"AutoCAD 2000\tR15.0\tDeutsch\tC:\\ACAD"});
    narrow.DoModal();
    EXPECT_FALSE(narrow.horizontal);
    EXPECT_FALSE(narrow.vertical);

    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i)
        many.push_back("AutoCAD 2000\tR15.0\tDeutsch\tC:\\ACAD" + std::to_string(i));
    HostListDlg tall(ui.Backend(), many);
    tall.DoModal();
    EXPECT_TRUE(tall.vertical);
    EXPECT_FALSE(tall.horizontal);
}

// A dialog of a template built here that runs `onTimer` once it is on the screen.
class ScreenDlg : public CDialog {
public:
    ScreenDlg(DialogTemplate t, UINT id) : CDialog(t, id) {}
    std::function<void(ScreenDlg&)> onTimer;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 40);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        KillTimer(id);
        if (onTimer)
            onTimer(*this);
    }
};

DialogTemplate Plain(const char* title, short x, std::vector<DialogItemTemplate> items = {})
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | WS_SYSMENU | kDsAbsAlignForTests;
    t.title = title;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    t.x = x;
    t.y = 10;
    t.cx = 160;
    t.cy = 60;
    t.items = std::move(items);
    return t;
}

DialogItemTemplate Control(const char* cls, int id, DWORD style, short x, short y, short cx, short cy)
{
    DialogItemTemplate item;
    item.windowClass = cls;
    item.id = static_cast<DWORD>(id);
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// Guards the progress bar's blocks: at a position whose filled width ends
// inside a block the last block was drawn as a thin sliver; the system draws
// whole blocks. Every run of the bar's colour is one block wide, but where the
// bar itself ends.
TEST(GuiLayout, TheProgressBarDrawsWholeBlocks)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    std::vector<std::vector<int>> runsAt;
    int block = 0, inner = 0;
    ScreenDlg dialog(Plain("Fortgang", 10, {Control("msctls_progress32", 1000, WS_BORDER, 7, 20, 146, 12)}), 902);
    dialog.onTimer = [&](ScreenDlg& d) {
        CWnd* bar = d.GetDlgItem(1000);
        GuiDialogWindow* window = ui.Backend().WindowOf(d.GetSafeHwnd());
        const UiWindow* c = DialogManager::Get().Find(bar->GetSafeHwnd());
        block = std::max(2, (c->rect.bottom - c->rect.top - 4) * 2 / 3);
        inner = c->rect.right - c->rect.left - 4;
        bar->SendMessage(PBM_SETRANGE32, 0, 1000);
        for (int pos : {37, 333, 501, 999, 1000}) {
            bar->SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos), 0);
            Fl::flush();
            const GuiSnapshot shot = GuiSnapshot::Of(*window);
            const int y = window->ClientY() + (c->rect.top + c->rect.bottom) / 2;
            std::vector<int> runs;
            int run = 0;
            for (int x = c->rect.left + 2; x < c->rect.right - 2; ++x) {
                if (shot.At(window->ClientX() + x, y) == 0x000080) {
                    ++run;
                } else if (run) {
                    runs.push_back(run);
                    run = 0;
                }
            }
            if (run)
                runs.push_back(run);
            runsAt.push_back(runs);
        }
        d.EndDialog(IDOK);
    };
    dialog.DoModal();
    ASSERT_EQ(runsAt.size(), 5u);
    for (size_t i = 0; i < runsAt.size(); ++i) {
        ASSERT_FALSE(runsAt[i].empty()) << "position " << i << " draws no block";
        for (size_t r = 0; r + 1 < runsAt[i].size(); ++r)
            EXPECT_EQ(runsAt[i][r], block) << "position " << i << " block " << r;
        const int last = runsAt[i].back();
        const int lastStart = static_cast<int>(runsAt[i].size() - 1) * (block + 2);
        EXPECT_EQ(last, std::min(block, inner - lastStart)) << "position " << i << ": the last block is a sliver";
    }
}

// Guards the captions: a worker's dialog over a dialog it does not own (the
// overwrite question over the progress dialog) left both captions active; only
// the topmost window shown is active, and the one below is again when it ends.
TEST(GuiLayout, OnlyTheTopmostWindowHasAnActiveCaption)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    bool belowActive = true, topActive = false, belowAfter = false;
    ScreenDlg below(Plain("Unten", 10), 903);
    std::thread worker;
    std::atomic<bool> workerDone{false};
    below.onTimer = [&](ScreenDlg& d) {
        if (worker.joinable()) {
            // Later ticks: wait (in the dialog's own loop) for the worker's dialog to end.
            if (!workerDone.load()) {
                d.SetTimer(1, 40);
                return;
            }
            Fl::flush();
            belowAfter = ui.Backend().WindowOf(d.GetSafeHwnd())->Active();
            d.EndDialog(IDOK);
            return;
        }
        d.SetTimer(1, 40);
        worker = std::thread([&] {
            ScreenDlg top(Plain("Oben", 120), 904);
            top.onTimer = [&](ScreenDlg& t) {
                Fl::flush();
                belowActive = ui.Backend().WindowOf(d.GetSafeHwnd())->Active();
                topActive = ui.Backend().WindowOf(t.GetSafeHwnd())->Active();
                t.EndDialog(IDOK);
            };
            top.DoModal();
            workerDone = true;
        });
    };
    below.DoModal();
    worker.join();
    EXPECT_TRUE(topActive);
    EXPECT_FALSE(belowActive) << "two active captions";
    EXPECT_TRUE(belowAfter);
}

// Guards the focus drawn in the GUI: a message box takes the focus as it
// opens without the edit below being told, so the edit kept drawing its caret
// (a second caret on the screen). While the box is open the edit is drawn
// without the focus.
TEST(GuiLayout, AnEditBelowAMessageBoxDrawsNoCaret)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    bool focusedBelowBox = true, focusedBefore = false;
    ScreenDlg dialog(Plain("Firma", 10, {Control("EDIT", 1010, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 140, 12)}),
                     905);
    auto widgetOf = [&](ScreenDlg& d) {
        return ui.Backend().WindowOf(d.GetSafeHwnd())->Control(1);
    };
    dialog.onTimer = [&](ScreenDlg& d) {
        focusedBefore = widgetOf(d)->State().focused;
        std::thread answer([&] {
            const bool open = WaitFor([] {
                const std::vector<UiModal> modals = DialogManager::Get().Modals();
                return !modals.empty() && modals.back().window->kind == WindowKind::MsgBox &&
                       modals.back().window->shown;
            });
            if (open) {
                focusedBelowBox = RunOnUiThread([&] { return widgetOf(d)->State().focused; });
                RunXdotool({"key", "Return"});
            }
        });
        d.MessageBox("Bitte geben Sie die Firma ein.", "Hinweis", MB_OK);
        answer.join();
        d.EndDialog(IDOK);
    };
    dialog.DoModal();
    EXPECT_TRUE(focusedBefore);
    EXPECT_FALSE(focusedBelowBox) << "the edit below the box still draws its caret";
}

// Guards the message boxes' buttons: they are the system's, in the language of
// the system's user interface; German questions got "Yes"/"No"/"Retry"/"Cancel"
// on a German machine. English without a language.
TEST(GuiLayout, MessageBoxButtonsAreInTheMachinesLanguage)
{
    GuiUi ui;
    ASSERT_TRUE(ui.Ok());
    using Labels = std::vector<std::string>;
    struct Case {
        const char* language;  // InstallLanguage, null: none
        UINT type;
        Labels labels;
    } cases[] = {
        {"0407", MB_YESNOCANCEL, {"&Ja", "&Nein", "Abbrechen"}},
        {"0407", MB_RETRYCANCEL, {"&Wiederholen", "Abbrechen"}},
        {"0407", MB_OK, {"OK"}},
        {"0409", MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}},
        {nullptr, MB_RETRYCANCEL, {"&Retry", "Cancel"}},
    };
    for (const Case& c : cases) {
        vel::test::TempMachine machine;
        if (c.language) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Nls\\Language", 0,
                                     nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                      0);
            ASSERT_EQ(RegSetValueEx(key, "InstallLanguage", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.language), 5), 0);
            RegCloseKey(key);
        }
        Labels shown;
        std::thread user([&] {
            const bool open = WaitFor([] {
                const std::vector<UiModal> modals = DialogManager::Get().Modals();
                return !modals.empty() && modals.back().window->kind == WindowKind::MsgBox && modals.back().window->shown;
            });
            if (!open)
                return;
            shown = RunOnUiThread([] {
                Labels labels;
                for (const UiWindow* child : DialogManager::Get().Modals().back().window->children) {
                    if (child->kind == WindowKind::Button)
                        labels.push_back(child->text);
                }
                return labels;
            });
            RunXdotool({"key", "Escape"});
        });
        MessageBox(nullptr, "Wollen Sie die Installation wirklich abbrechen?", "Anfrage", c.type);
        user.join();
        EXPECT_EQ(shown, c.labels) << (c.language ? c.language : "no language");
    }
}

}  // namespace
