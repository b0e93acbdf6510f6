// What the user sees of the program's dialogs in the GUI: texts shown whole, scroll bars, placement, the progress bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "GuiDriver.h"
#include "platform/afx/AfxResource.h"
#include "platform/afx/CClientDC.h"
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

}  // namespace
