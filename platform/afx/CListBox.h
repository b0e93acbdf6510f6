// CListBox: a list box of a dialog, sorted (LBS_SORT) or in the order of insertion.
#pragma once

#include "platform/afx/CWnd.h"

// Indexes count from 0; LB_ERR (-1) means none. Comparisons of texts (sorting,
// FindString, FindStringExact, SelectString) do not regard case. A search
// starts behind `startAfter` (-1: at the first entry) and goes round the list.
// The program adds, resets and reads the selection; DeleteString, GetCount,
// FindStringExact and SelectString only the tests call, to drive the list
// box's messages through the class the program uses.
class CListBox : public CWnd {
public:
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    // Selects entry `index`; -1 removes the selection. Returns LB_ERR for -1 or an index out of range.
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    int GetText(int index, LPSTR buffer) const;
    int GetTextLen(int index) const;
    int FindStringExact(int startAfter, LPCSTR text) const;
    // Selects the first entry that begins with `prefix`; returns its index or LB_ERR.
    int SelectString(int startAfter, LPCSTR prefix);
    // Tab stops in dialog units, `count` of them.
    BOOL SetTabStops(int count, const int* stops);
};
