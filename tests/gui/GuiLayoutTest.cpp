// What the user sees of the program's dialogs in the GUI: texts shown whole, scroll bars, placement, the progress bar.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "src/install/COverwriteDlg.h"

using namespace guitest;

namespace {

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

}  // namespace
