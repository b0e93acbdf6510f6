// CDataExchange and the DDX_/DDV_ helpers: moving data between a dialog's controls and its fields.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win/WinUserTypes.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls to fields; FALSE: fields to controls
    CWnd* m_pDlgWnd;

    // The control `id` of the dialog; null (and the exchange failed) when it has none.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Marks the exchange as failed (UpdateData returns FALSE).
    void Fail() { m_failed = true; }
    bool Failed() const { return m_failed; }
    int LastControl() const { return m_lastControl; }

private:
    bool m_failed = false;
    int m_lastControl = 0;
};

// The text of an edit or static control. Towards the control the text is set
// only when it differs, so that an unchanged edit sends no EN_CHANGE.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// The selected entry of a list box as text: saving gives the selected entry's
// text (empty without a selection); loading selects the first entry that
// begins with the text (nothing is selected for an empty text).
void DDX_LBString(CDataExchange* pDX, int id, CString& value);
// Binds `control` to the control `id` the first time, so that its messages reach that object.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// A length limit of the last exchanged edit: towards the control it limits
// typing; saving a longer text fails the exchange.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int count);
