// FitText: grows a dialog's fixed text to the message it shows, with the controls below it and the dialog around it.
#include "src/FitText.h"

#include "platform/afx/CClientDC.h"
#include "platform/afx/CString.h"

int FitTextToMessage(CDialog& dialog, int textId, const std::vector<int>& below)
{
    CWnd* text = dialog.GetDlgItem(textId);
    if (!text)
        return 0;
    CString message;
    text->GetWindowText(message);
    RECT dialogRect{};
    dialog.GetWindowRect(&dialogRect);
    RECT textRect{};
    text->GetWindowRect(&textRect);
    const int width = textRect.right - textRect.left;
    const int height = textRect.bottom - textRect.top;

    CClientDC dc(text);
    CFont* previous = dc.SelectObject(text->GetFont());
    const UINT format = DT_CALCRECT | DT_WORDBREAK | DT_LEFT | ((text->GetStyle() & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    RECT need{0, 0, width, 0};
    dc.DrawText(message, &need, format);
    dc.SelectObject(previous);
    const int grow = (need.bottom - need.top) - height;
    if (grow <= 0)
        return 0;

    // Controls move in client coordinates of the dialog; the dialog's rectangle is its client area on the screen.
    auto move = [&](CWnd* control, int dy, int dh) {
        RECT r{};
        control->GetWindowRect(&r);
        control->MoveWindow(r.left - dialogRect.left, r.top - dialogRect.top + dy, r.right - r.left,
                            r.bottom - r.top + dh);
    };
    move(text, 0, grow);
    for (int id : below) {
        if (CWnd* control = dialog.GetDlgItem(id))
            move(control, grow, 0);
    }
    dialog.MoveWindow(dialogRect.left, dialogRect.top, dialogRect.right - dialogRect.left,
                      dialogRect.bottom - dialogRect.top + grow);
    return grow;
}
