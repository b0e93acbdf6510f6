// CDataExchange and the DDX_/DDV_ helpers.
#include "platform/afx/CDataExchange.h"

#include <cassert>
#include <cstdlib>

#include "platform/afx/CWnd.h"
#include "platform/afx/WinUser.h"

// The id is stored before the lookup, so LastControl names it even when the control is missing. A
// missing dialog or control fails the exchange here, and the DDX_ helpers leave their value alone
// on a null handle.
HWND CDataExchange::PrepareCtrl(int id)
{
    m_lastControl = id;
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!control) {
        Fail();
        return nullptr;
    }
    return control->m_hWnd;
}

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->PrepareCtrl(id);
    CWnd* wnd = CWnd::FromHandle(control);
    if (!wnd)
        return;
    if (pDX->m_bSaveAndValidate) {
        wnd->GetWindowText(value);
        return;
    }
    CString current;
    wnd->GetWindowText(current);
    if (current != value)
        wnd->SetWindowText(value);
}

void DDX_LBString(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->PrepareCtrl(id);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate) {
        const int sel = static_cast<int>(SendMessage(control, LB_GETCURSEL, 0, 0));
        // Emptied first, so no selection, an empty entry or an error length all give an empty
        // text.
        value.Empty();
        if (sel != LB_ERR) {
            const int length = static_cast<int>(SendMessage(control, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0));
            if (length > 0) {
                // One byte more than the text for its NUL: "abc" has length 3 and takes a buffer
                // of 4.
                char* buffer = value.GetBuffer(length + 1);
                SendMessage(control, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buffer));
                value.ReleaseBuffer(length);
            }
        }
        return;
    }
    if (value.IsEmpty())
        SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    else
        SendMessage(control, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<const char*>(value)));
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    // A bound object returns before PrepareCtrl, so later exchanges neither subclass again nor
    // change LastControl.
    if (control.m_hWnd)
        return;
    HWND window = pDX->PrepareCtrl(id);
    if (window && !control.SubclassWindow(window))
        pDX->Fail();
}

// Takes no id, so it must directly follow the DDX_ call of its edit.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int count)
{
    const int id = pDX->LastControl();
    CWnd* control = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        control->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(count));
        return;
    }
    // The limit itself passes: with 8, eight characters are accepted and nine fail. The field
    // already holds the long text by then.
    if (value.GetLength() > count)
        pDX->Fail();
}
