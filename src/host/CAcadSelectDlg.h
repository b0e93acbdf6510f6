// CAcadSelectDlg: the page on which the user chooses one of several installed host products (template 164).
#pragma once

#include "platform/afx/CDialog.h"
#include "platform/afx/CListBox.h"
#include "platform/afx/CString.h"
#include "src/host/AcadDiscovery.h"

// PageResult values of the page.
constexpr int AcadPageNone = 0;       // neither OK nor a confirmed cancel (also after the Back handler)
constexpr int AcadPageCancelled = 1;  // the user confirmed the cancel question
constexpr int AcadPageOk = 2;         // the user chose an entry

// The list does not sort: item i is entry i of the page's own reading of the
// registry. OK takes entry SelectedIndex; with an empty list (the page's own
// reading found nothing) OK does nothing and the page stays open.
class CAcadSelectDlg : public CDialog {
public:
    CAcadSelectDlg();
    ~CAcadSelectDlg() override;

    CListBox List;
    CString ReleaseKey;
    CString ChosenRegisterId;
    CString ChosenLocation;
    CString ChosenRegPath;
    int PageResult = AcadPageNone;
    AcadInstallations Installations;
    int SelectedIndex = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnBack();
    void OnSelChange();
};
