// CEllipsisLabel: a status line that draws its text in one pass, shortened with an ellipsis when it is too long.
#include "src/install/CEllipsisLabel.h"

#include "platform/afx/CDC.h"
#include "platform/afx/CFont.h"
#include "platform/afx/CPaintDC.h"
#include "platform/afx/WinUser.h"

CEllipsisLabel::CEllipsisLabel(UINT drawFlags, int pathEllipsis) : PathEllipsis(pathEllipsis), DrawFlags(drawFlags)
{
}

LRESULT CEllipsisLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT) {
        // The text is stored as usual; the whole line is then drawn anew.
        DefWindowProc(message, wParam, lParam);
        Invalidate(TRUE);
        return TRUE;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CEllipsisLabel::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CEllipsisLabel::OnPaint()
{
    CPaintDC dc(this);
    if (CWnd* parent = GetParent()) {
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(parent->SendMessage(WM_GETFONT));
        if (font != nullptr)
            dc.SelectObject(font);
    }
    CString text;
    GetWindowText(text);
    CRect client;
    GetClientRect(&client);
    const UINT ellipsis = PathEllipsis != 0 ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
    DrawTextEx(dc.GetSafeHdc(), text.GetBuffer(text.GetLength()), text.GetLength(), &client, ellipsis | DrawFlags,
               nullptr);
    text.ReleaseBuffer();
}
