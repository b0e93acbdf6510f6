// The destination page (template 136): the module's directory, with a folder picker, and RunDestinationPage.
#pragma once

#include "platform/afx/CDialog.h"
#include "platform/afx/CString.h"

#include <vector>

// Proposes "<ProgramFilesDir>\Velmorix <AcadRelease>" and runs the page.
// 0 with DestDir set (the directory exists), 1 Back, -35 cancelled.
[[nodiscard]] int RunDestinationPage();
// The directories the destination page made for the destinations it was left with (outermost
// first), handed over once: the driver records them when the uninstall script exists, and
// removes them again when the run ends before it.
std::vector<CString> TakeDestinationDirectoriesMade();

class CDestinationDlg : public CDialog {
public:
    explicit CDestinationDlg(CWnd* parent = nullptr);
    ~CDestinationDlg() override;

    // How the page was left: 1 cancelled, 2 Back, 3 Continue; 0 before it ends.
    int PageResult = 0;
    CString DestinationText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnBrowse();
    void OnBack();
};
