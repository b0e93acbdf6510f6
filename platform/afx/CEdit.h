// CEdit: an edit control of a dialog.
#pragma once

#include "platform/afx/CWnd.h"

class CEdit : public CWnd {
public:
    // The most characters the user can type (0: no limit).
    void LimitText(int count = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(count)); }
    void SetLimitText(UINT count) { LimitText(static_cast<int>(count)); }
    // Selects from `start` to `end`; a start of -1 removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
};
