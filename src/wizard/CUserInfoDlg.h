// The user information page (template 159): company and user name, stored later as the core's owner data.
#pragma once

#include "platform/afx/CButton.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CString.h"

// Starts with the names stored under DestRegPath\DEFAULT_SET\MAIN and ends
// itself with IDOK, unseen, when both are there. Continue is enabled only
// while both fields hold text.
class CUserInfoDlg : public CDialog {
public:
    explicit CUserInfoDlg(CWnd* parent = nullptr);
    ~CUserInfoDlg() override;

    CButton m_cancel;
    CButton m_continue;
    CButton m_back;
    CString Company;
    CString UserName;
    CString HintText;
    // How the page was left: 3 Continue, 2 Back, 1 cancelled; 0 otherwise (also when it ended itself).
    int PageResult = 0;

    // Enables Continue and shows hint 34 when both names hold a character, else disables it with hint 35.
    void UpdateContinueState();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnBack();
};
