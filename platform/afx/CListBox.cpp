// CListBox: a list box of a dialog.
#include "platform/afx/CListBox.h"

#include <vector>

// Turns each call into an LB_ message to the list box window and narrows the reply to int, so the
// entries and the selection live in the window and this class holds no copy. Text travels as a
// pointer inside LPARAM, and an index inside WPARAM. An LB_ERR reply is passed on to the caller
// unchanged; the CString form of GetText also empties its text then.
int CListBox::AddString(LPCSTR text)
{
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CListBox::InsertString(int index, LPCSTR text)
{
    return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CListBox::DeleteString(UINT index)
{
    return static_cast<int>(SendMessage(LB_DELETESTRING, index));
}

void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
}

int CListBox::GetCount() const
{
    return static_cast<int>(SendMessage(LB_GETCOUNT));
}

int CListBox::GetCurSel() const
{
    return static_cast<int>(SendMessage(LB_GETCURSEL));
}

int CListBox::SetCurSel(int index)
{
    // An index of -1 becomes the largest WPARAM value through the cast; converted back to int it
    // is -1 again.
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index)));
}

int CListBox::GetTextLen(int index) const
{
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}

int CListBox::GetText(int index, CString& text) const
{
    // The length is asked for first because LB_GETTEXT carries no buffer size.
    const int length = GetTextLen(index);
    if (length == LB_ERR) {
        text.Empty();
        return LB_ERR;
    }
    // One more byte than the length, for the terminating NUL: a text of 5 characters needs 6.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const int copied = GetText(index, buffer.data());
    // LB_ERR is -1 and must not be used as a length, so a failed copy yields an empty text.
    text = CString(buffer.data(), copied == LB_ERR ? 0 : copied);
    return copied;
}

// The caller's buffer must hold at least GetTextLen(index) + 1 characters, as nothing here limits
// the copy.
int CListBox::GetText(int index, LPSTR buffer) const
{
    return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

int CListBox::FindStringExact(int startAfter, LPCSTR text) const
{
    return static_cast<int>(
        SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

int CListBox::SelectString(int startAfter, LPCSTR prefix)
{
    return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(prefix)));
}

BOOL CListBox::SetTabStops(int count, const int* stops)
{
    return static_cast<BOOL>(SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)));
}
