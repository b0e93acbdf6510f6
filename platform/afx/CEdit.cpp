// CEdit: an edit control of a dialog.
#include "platform/afx/CEdit.h"

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll)
        SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& start, int& end) const
{
    const LRESULT sel = SendMessage(EM_GETSEL);
    start = static_cast<short>(LOWORD(static_cast<uintptr_t>(sel)));
    end = static_cast<short>(HIWORD(static_cast<uintptr_t>(sel)));
}
