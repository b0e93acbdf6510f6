// The user information page.
#include "src/wizard/CUserInfoDlg.h"

#include "platform/afx/AfxResource.h"
#include "platform/afx/CDataExchange.h"
#include "platform/afx/CWinApp.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/registry/CoreRegistry.h"
#include "src/registry/RegistryFunctions.h"
#include "src/wizard/CancelQuestion.h"
#include "src/wizard/InstallContext.h"

// Collects two names, prefilled from the registry, and allows Continue only while both are filled.
// Each edit notification runs UpdateContinueState, which pulls the controls into the fields, picks
// the hint and pushes the fields back. The caller reads the names after IDOK and otherwise asks
// PageResult why the page closed.
CUserInfoDlg::CUserInfoDlg(CWnd* parent) : CDialog(IDD_USER_INFO, parent)
{
    MapCommand(EN_CHANGE, IDC_COMPANY, &CUserInfoDlg::UpdateContinueState);
    MapCommand(EN_CHANGE, IDC_USER_NAME, &CUserInfoDlg::UpdateContinueState);
    MapCommand(BN_CLICKED, IDC_BACK, &CUserInfoDlg::OnBack);
}

CUserInfoDlg::~CUserInfoDlg() = default;

void CUserInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_cancel);
    DDX_Control(pDX, IDOK, m_continue);
    DDX_Control(pDX, IDC_BACK, m_back);
    DDX_Text(pDX, IDC_COMPANY, Company);
    DDX_Text(pDX, IDC_USER_NAME, UserName);
    DDX_Text(pDX, IDC_HINT, HintText);
}

BOOL CUserInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow(AfxGetMainWnd());

    // Names stored by an earlier installation are the defaults; missing ones leave the fields empty.
    const CString mainKey = DestRegPath + "\\" + CoreMainSubkey;
    ClearError();
    (void)ReadRegValue(mainKey, OwnerCompanyValue, Company, "STR");
    ClearError();
    (void)ReadRegValue(mainKey, OwnerNameValue, UserName, "STR");
    ClearError();

    // The stored names must reach the controls first: UpdateContinueState begins by reading the
    // controls and would overwrite both fields with the controls' old text.
    UpdateData(FALSE);
    UpdateContinueState();
    if (!Company.IsEmpty() && !UserName.IsEmpty())
        EndDialog(IDOK);
    return TRUE;
}

void CUserInfoDlg::UpdateContinueState()
{
    UpdateData(TRUE);
    const bool filled = !Company.IsEmpty() && !UserName.IsEmpty();
    m_continue.EnableWindow(filled);
    // This replaces the hint text just read back from the dialog, so it must come between the two
    // UpdateData calls.
    AfxLoadString(filled ? IDS_HINT_CONTINUE : IDS_HINT_FILL_IN, HintText);
    UpdateData(FALSE);
}

void CUserInfoDlg::OnOK()
{
    PageResult = 3;
    CDialog::OnOK();
}

void CUserInfoDlg::OnBack()
{
    PageResult = 2;
    // Back and a confirmed cancel both end with IDCANCEL; the driver tells them apart by
    // PageResult.
    EndDialog(IDCANCEL);
}

void CUserInfoDlg::OnCancel()
{
    if (ConfirmCancel(this)) {
        PageResult = 1;
        EndDialog(IDCANCEL);
    }
}
