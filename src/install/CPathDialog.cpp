// The folder picker of the destination page.
#include "src/install/CPathDialog.h"

#include "platform/afx/CListBox.h"
#include "platform/afx/CWinApp.h"

// Adapts the file-open dialog at run time: initialisation hides the name edit and focuses the
// directory list, and the first paint selects that list's top entry.
CPathDialog::CPathDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : CFileDialog(openFileDialog, defaultExtension, fileName, flags, filter, parent)
{
}

BOOL CPathDialog::OnInitDialog()
{
    CenterWindow(AfxGetMainWnd());
    if (CWnd* name = GetDlgItem(IDC_FILE_NAME_EDIT)) {
        name->ShowWindow(SW_HIDE);
        name->SetWindowText("Junk");
    }
    if (CWnd* directories = GetDlgItem(IDC_DIRECTORY_LIST))
        directories->SetFocus();
    m_firstPaint = 1;
    CFileDialog::OnInitDialog();
    // FALSE keeps the focus set above; TRUE would let the system move it to the default control.
    return FALSE;
}

void CPathDialog::OnPaint()
{
    // No BeginPaint runs here, so without this the window stays invalid and WM_PAINT keeps coming.
    ValidateRect(nullptr);
    if (m_firstPaint) {
        m_firstPaint = 0;
        if (CWnd* directories = GetDlgItem(IDC_DIRECTORY_LIST))
            directories->SendMessage(LB_SETCURSEL, 0);
    }
}
