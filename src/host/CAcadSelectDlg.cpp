// CAcadSelectDlg: the page on which the user chooses one of several installed host products (template 164).
#include "src/host/CAcadSelectDlg.h"

#include "platform/afx/CDataExchange.h"
#include "res/resource.h"
#include "src/wizard/CancelQuestion.h"

namespace {

// Tab stops of the columns Release, Sprache and Lokalisation, in dialog units.
constexpr int ColumnStops[] = {62, 100, 141};

}  // namespace

CAcadSelectDlg::CAcadSelectDlg() : CDialog(IDD_ACAD_SELECT, nullptr)
{
    MapCommand(BN_CLICKED, IDC_BACK, &CAcadSelectDlg::OnBack);
    MapCommand(LBN_SELCHANGE, IDC_LIST, &CAcadSelectDlg::OnSelChange);
}

CAcadSelectDlg::~CAcadSelectDlg() = default;

void CAcadSelectDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, List);
}

BOOL CAcadSelectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    List.SetTabStops(3, ColumnStops);
    if (EnumAcadInstallations(ReleaseKey, Installations) != 0)
        return TRUE;
    for (int i = 0; i < Installations.GetSize(); ++i) {
        List.AddString(Installations.ProductNames[i] + "\t" + Installations.Releases[i] + "\t" +
                       Installations.Languages[i] + "\t" + Installations.Locations[i]);
    }
    List.SetCurSel(SelectedIndex);
    return TRUE;
}

void CAcadSelectDlg::OnSelChange()
{
    const int selected = List.GetCurSel();
    if (selected != LB_ERR)
        SelectedIndex = selected;
}

void CAcadSelectDlg::OnOK()
{
    // The page's own reading may have found nothing: then there is no entry to take.
    if (SelectedIndex < 0 || SelectedIndex >= Installations.GetSize())
        return;
    ChosenRegisterId = Installations.RegisterIds[SelectedIndex];
    ChosenLocation = Installations.Locations[SelectedIndex];
    ChosenRegPath = Installations.RegPaths[SelectedIndex];
    PageResult = AcadPageOk;
    CDialog::OnOK();
}

void CAcadSelectDlg::OnCancel()
{
    if (!ConfirmCancel(this))
        return;
    PageResult = AcadPageCancelled;
    EndDialog(IDCANCEL);
}

void CAcadSelectDlg::OnBack()
{
    PageResult = AcadPageNone;
}
