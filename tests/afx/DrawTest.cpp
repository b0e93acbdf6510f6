// Drawing: the background-window pattern of fonts, pens and brushes, forced repaint, DrawText layout, and device contexts (ReleaseDC, a worker's client context).
#include "ScriptUi.h"
#include "HookDlg.h"

namespace {

// A full-screen window that paints like the program's background: a filled rectangle, a text
// measured and drawn line by line, a trademark letter with DT_BOTTOM and a hollow circle.
class BackgroundDlg : public CDialog {
public:
    BackgroundDlg() : CDialog(Template("", {}), 102) {}
    bool banner = false;
    int drawnHeight = 0;
    int bottomOffset = 0;
    CSize extent;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        wp.flags = WPF_RESTORETOMAXIMIZED;
        wp.showCmd = SW_SHOWMAXIMIZED;
        SetWindowPlacement(&wp);
        SetTimer(1, 200, nullptr);
        return TRUE;
    }
    void OnTimer(UINT_PTR) override
    {
        KillTimer(1);
        banner = true;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EndDialog(IDOK);
    }
    BOOL OnEraseBkgnd(CDC* dc) override
    {
        CRect c;
        GetClientRect(&c);
        CPen pen(PS_SOLID, 2, RGB(255, 255, 210));
        CBrush brush(RGB(255, 255, 210));
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->Rectangle(&c);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        if (!banner)
            return TRUE;
        CFont name, mark;
        name.CreatePointFont(300, "IMPACT", dc);
        mark.CreatePointFont(70, "IMPACT", dc);
        CRect t = c;
        t.DeflateRect(c.Width() / 20, c.Height() / 20);
        CPen teal(PS_SOLID, 2, RGB(0, 128, 128));
        oldPen = dc->SelectObject(&teal);
        CGdiObject* oldBrush2 = dc->SelectStockObject(NULL_BRUSH);
        CFont* oldFont = dc->SelectObject(&name);
        dc->SetTextColor(RGB(0, 128, 128));
        dc->SetBkMode(TRANSPARENT);
        extent = dc->GetTextExtent("velmorix");
        CRect r(t.left + extent.cx, 0, t.right, t.top + extent.cy / 2);
        drawnHeight = dc->DrawText("velmorix", &t, DT_SINGLELINE);
        t.top += drawnHeight;
        dc->SelectObject(&mark);
        const CSize m = dc->GetTextExtent("R");
        r.left += m.cx;
        bottomOffset = dc->DrawText("R", &r, DT_SINGLELINE | DT_BOTTOM);
        const int d = std::max(m.cx, m.cy) / 2;
        const int x = r.left + m.cx / 2;
        const int y = r.bottom - m.cy / 2;
        dc->Ellipse(x - d, y - d, x + d + 1, y + d + 1);
        dc->SelectObject(oldFont);
        dc->SelectObject(oldPen);
        dc->SelectObject(static_cast<CBrush*>(oldBrush2));
        return TRUE;
    }
};

}  // namespace

// Guards the drawing the background window relies on: point fonts at 96 dpi and their fixed
// metrics, the height DrawText returns, DT_BOTTOM, the hollow stock brush, the margins of a
// maximised window on a 1024 x 768 screen, and RDW_UPDATENOW painting before it returns.
TEST(Draw, BackgroundWindowPaintsToTheTranscript)
{
    ScriptUi ui("");
    BackgroundDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.extent, CSize(8 * 24, 40));  // 30 pt = 40 px high, 24 px wide characters
    EXPECT_EQ(dialog.drawnHeight, 40);
    EXPECT_EQ(dialog.bottomOffset, 20 + 38);  // r = 38..58 after the 51/38 margins
    const std::vector<std::string> draws = ui.Lines("draw 102 ");
    const std::vector<std::string> expected = {
        "draw 102 rect 0,0,1024,768 pen=solid/2/#FFFFD2 brush=#FFFFD2",
        "draw 102 rect 0,0,1024,768 pen=solid/2/#FFFFD2 brush=#FFFFD2",
        "draw 102 text \"velmorix\" at=51,38 clip=51,38,973,730 font=\"IMPACT\"/40 color=#008080 transparent "
        "format=0x20 shown=\"velmorix\"",
        "draw 102 text \"R\" at=249,49 clip=249,0,973,58 font=\"IMPACT\"/9 color=#008080 transparent format=0x28 "
        "shown=\"R\"",
        "draw 102 ellipse 248,50,257,59 pen=solid/2/#008080 brush=hollow",
    };
    EXPECT_EQ(draws, expected) << ui.All();
    EXPECT_TRUE(ui.Has("show 102 \"\" rect=0,0,1024,768 maximized focus=102:1")) << ui.All();
}

namespace {

// Draws one text in a 100 x 40 box (font 10 px high, 6 px wide characters) and keeps what DrawText did.
struct Layout {
    int result = 0;
    RECT rect{};
};

class TextDlg : public CDialog {
public:
    TextDlg(const char* text, UINT format) : CDialog(Template("Text"), 50), m_text(text), m_format(format) {}
    Layout layout;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CClientDC dc(this);
        CFont font;
        font.CreateFont(10, "Arial");
        dc.SelectObject(&font);
        CRect box(0, 0, 100, 40);
        layout.result = dc.DrawText(m_text, &box, m_format);
        layout.rect = box;
        dc.SelectStockObject(SYSTEM_FONT);
        EndDialog(IDOK);
        return TRUE;
    }

private:
    const char* m_text;
    UINT m_format;
};

}  // namespace

// Guards the DrawText layout every backend shares: ellipses at the end and in the middle of a
// path, word breaks, DT_CALCRECT, prefixes, and clipping of a line that is too long.
TEST(Draw, DrawTextLayout)
{
    struct Case {
        const char* text;
        UINT format;
        int result;
        std::vector<std::string> lines;  // "TEXT@X,Y|SHOWN" of each drawn line
        RECT rect;
    } cases[] = {
        {"C:\\Programme\\Velmorix\\a.dll", DT_SINGLELINE | DT_PATH_ELLIPSIS, 10, {"C:\\Prog...\\a.dll@0,0|C:\\Prog...\\a.dll"}, {0, 0, 100, 40}},
        {"abcdefghijklmnopqrstuvwxyz", DT_SINGLELINE | DT_END_ELLIPSIS, 10, {"abcdefghijklm...@0,0|abcdefghijklm..."}, {0, 0, 100, 40}},
        {"abcdefghijklmnopqrstuvwxyz", DT_SINGLELINE, 10, {"abcdefghijklmnopqrstuvwxyz@0,0|abcdefghijklmnop"}, {0, 0, 100, 40}},
        {"eins zwei drei vier", DT_WORDBREAK, 20, {"eins zwei drei@0,0|eins zwei drei", "vier@0,10|vier"}, {0, 0, 100, 40}},
        {"eins zwei drei vier", DT_WORDBREAK | DT_CALCRECT, 20, {}, {0, 0, 84, 20}},
        {"&Weiter", DT_SINGLELINE | DT_VCENTER | DT_CENTER, 25, {"Weiter@32,15|Weiter"}, {0, 0, 100, 40}},
        {"a&&b", DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT, 10, {"a&&b@76,0|a&&b"}, {0, 0, 100, 40}},
    };
    for (const Case& c : cases) {
        ScriptUi ui("");
        TextDlg dialog(c.text, c.format);
        dialog.DoModal();
        EXPECT_EQ(dialog.layout.result, c.result) << c.text;
        EXPECT_EQ(CRect(dialog.layout.rect), CRect(c.rect)) << c.text;
        std::vector<std::string> lines;
        for (const std::string& l : ui.Lines("draw 50 text ")) {
            const size_t q1 = l.find('"');
            const size_t q2 = l.find("\" at=");
            const size_t at = q2 + 5;
            const size_t sp = l.find(' ', at);
            const size_t shown = l.find("shown=\"");
            std::string text = l.substr(q1 + 1, q2 - q1 - 1);
            std::string s = l.substr(shown + 7, l.size() - shown - 8);
            auto unescape = [](std::string v) {
                std::string out;
                for (size_t i = 0; i < v.size(); ++i)
                    out += (v[i] == '\\' && i + 1 < v.size()) ? v[++i] : v[i];
                return out;
            };
            lines.push_back(unescape(text) + "@" + l.substr(at, sp - at) + "|" + unescape(s));
        }
        EXPECT_EQ(lines, c.lines) << c.text << "\n" << ui.All();
    }
}

namespace {

using afxtest::HookDlg;

// Guards ReleaseDC: it released (deleted) any device context it was given,
// and read the pointer after deleting it; a context of another window is not
// its to release.
TEST(DeviceContext, ReleaseDCReleasesOnlyItsOwnContext)
{
    ScriptUi ui("");
    HookDlg dialog;
    dialog.init = [](HookDlg& self) {
        CDC* dc = self.GetDC();
        CWnd* ok = self.GetDlgItem(IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->ReleaseDC(dc), 0);
        EXPECT_EQ(self.ReleaseDC(nullptr), 0);
        EXPECT_EQ(self.ReleaseDC(dc), 1);
        self.EndDialog(IDOK);
    };
    dialog.DoModal();
}

UINT DrawFromWorker(LPVOID param)
{
    auto* dialog = static_cast<HookDlg*>(param);
    CDC* dc = dialog->GetDC();
    dc->Rectangle(1, 2, 30, 40);
    int height = 0;
    int width = 0;
    dc->GetTextMetrics(height, width);
    dialog->ReleaseDC(dc);
    dialog->PostMessage(WM_CLOSE, 0, 0);
    return static_cast<UINT>(height);
}

// Guards GetDC/CClientDC on a worker: they read the window table there
// (a data race with the user-interface thread); the reads and the drawing are
// carried over, and the drawing reaches the backend at once.
TEST(DeviceContextThreaded, WorkerDrawsThroughAClientContext)
{
    ScriptUi ui("");
    HookDlg dialog;
    dialog.init = [](HookDlg& self) { AfxBeginThread(&DrawFromWorker, &self); };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(ui.Has("draw 50 rect 1,2,30,40 pen=solid/1/#000000 brush=#FFFFFF")) << ui.All();
}

}  // namespace
