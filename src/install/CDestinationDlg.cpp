// The destination page, its default below the program-files directory, and the folder picker's use.
#include "src/install/CDestinationDlg.h"

#include <algorithm>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CDataExchange.h"
#include "platform/afx/CWinApp.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinReg.h"
#include "res/resource.h"
#include "src/INSTOOL.h"
#include "src/install/CPathDialog.h"
#include "src/registry/CRegistry.h"
#include "src/uninstall/PriorState.h"
#include "src/wizard/CancelQuestion.h"
#include "src/wizard/InstallContext.h"

namespace {

constexpr int kDestinationLimit = 255;

// The empty test protects the index, which would otherwise be -1.
bool EndsWithSeparator(const CString& text)
{
    return !text.IsEmpty() && (text[text.GetLength() - 1] == '\\' || text[text.GetLength() - 1] == '/');
}

}  // namespace

namespace {

std::vector<CString>& DirectoriesMade()
{
    // Kept outside the dialog because each run of the page creates a new one; directories from
    // several runs add up here until they are taken.
    static std::vector<CString> made;
    return made;
}

}  // namespace

std::vector<CString> TakeDestinationDirectoriesMade()
{
    std::vector<CString> made;
    // The swap leaves the static list empty, so a second call returns nothing.
    made.swap(DirectoriesMade());
    return made;
}

int RunDestinationPage()
{
    CDestinationDlg page;
    {
        // The block ends the registry object before the page opens.
        CRegistry registry;
        if (registry.ConnectRoot(HKEY_LOCAL_MACHINE, nullptr) &&
            registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion", KEY_READ))
            (void)registry.Read("ProgramFilesDir", page.DestinationText);
    }
    const DWORD attributes = GetFileAttributes(page.DestinationText);
    // A missing, empty or stale registry value falls back to the fixed path. "D:\Programs" becomes
    // "D:\Programs\Velmorix " and then gets the release; the trailing blank separates the two.
    if (!page.DestinationText.IsEmpty() && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        page.DestinationText += EndsWithSeparator(page.DestinationText) ? "Velmorix " : "\\Velmorix ";
    else
        page.DestinationText = "C:\\Program Files\\Velmorix ";
    page.DestinationText += AcadRelease;

    if (page.DoModal() != IDOK)
        return -35;
    // Back also closes the page with IDOK, so only PageResult tells it from Continue.
    if (page.PageResult == 2 || page.DestinationText.IsEmpty())
        return 1;
    DestDir = page.DestinationText;
    if (EndsWithSeparator(DestDir))
        DestDir = DestDir.Left(DestDir.GetLength() - 1);
    return 0;
}

CDestinationDlg::CDestinationDlg(CWnd* parent) : CDialog(IDD_DESTINATION, parent)
{
    MapCommand(BN_CLICKED, IDC_BROWSE, &CDestinationDlg::OnBrowse);
    MapCommand(BN_CLICKED, IDC_BACK, &CDestinationDlg::OnBack);
}

CDestinationDlg::~CDestinationDlg() = default;

void CDestinationDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DESTINATION, DestinationText);
    // Must directly follow the DDX_Text of the same field. Text that is too long makes
    // UpdateData(TRUE) fail, which keeps OnOK from going on.
    DDV_MaxChars(pDX, DestinationText, kDestinationLimit);
}

BOOL CDestinationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow(AfxGetMainWnd());
    return TRUE;
}

void CDestinationDlg::OnBrowse()
{
    CString filter;
    AfxLoadString(IDS_FILE_FILTER, filter);
    CPathDialog picker(TRUE, nullptr, DestinationText,
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLETEMPLATE, filter, this);
    // Without OFN_EXPLORER the common dialog takes the template as its whole window, not as a
    // child added to the Explorer-style one.
    picker.m_ofn.Flags &= ~OFN_EXPLORER;
    picker.m_ofn.hInstance = AfxGetInstanceHandle();
    picker.m_ofn.lpTemplateName = MAKEINTRESOURCE(IDD_PATH_DIALOG);
    if (picker.DoModal() != IDOK)
        return;
    const CString path = picker.GetPathName();
    // Either separator may be the last one, and ReverseFind gives -1 for one that is absent.
    // "D:\Apps\Name" is cut to "D:\Apps"; a path with no separator gives an empty text.
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    DestinationText = cut >= 0 ? path.Left(cut) : CString();
    UpdateData(FALSE);
}

void CDestinationDlg::OnBack()
{
    // Leaves without UpdateData, so the typed text is neither checked nor taken over.
    PageResult = 2;
    EndDialog(IDOK);
}

void CDestinationDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (EndsWithSeparator(DestinationText))
        DestinationText = DestinationText.Left(DestinationText.GetLength() - 1);

    char remembered[MAX_PATH + 1] = {};
    // The existence test below changes the process's current directory, so it is noted first. A
    // buffer that is too small returns the needed size, hence the upper bound.
    const DWORD length = GetCurrentDirectory(sizeof remembered, remembered);
    const bool haveRemembered = length > 0 && length < sizeof remembered;
    bool exists = !DestinationText.IsEmpty() && SetCurrentDirectory(DestinationText);
    if (!exists && !DestinationText.IsEmpty()) {
        // Must be listed before the path is created; afterwards nothing would be missing and there
        // would be nothing to record.
        const std::vector<CString> missing = MissingDirectories(DestinationText);
        exists = CreateDirectoryPath(DestinationText) == 0;
        if (exists)
            DirectoriesMade().insert(DirectoriesMade().end(), missing.begin(), missing.end());
    }
    // Restored on success and failure alike. Windows does not remove a directory that is a
    // process's current one, which would hinder a later removal.
    if (haveRemembered)
        SetCurrentDirectory(remembered);
    if (exists) {
        PageResult = 3;
        EndDialog(IDOK);
        return;
    }
    // The destination could not be entered or created: after the message the page stays open for
    // another entry.
    CString format;
    CString text;
    CString caption;
    AfxLoadString(IDS_DEST_DIR_FAILED, format);
    text.Format(format, static_cast<const char*>(DestinationText));
    AfxLoadString(IDS_CAPTION_ERROR, caption);
    MessageBox(text, caption, MB_OK);
}

void CDestinationDlg::OnCancel()
{
    // A declined question leaves PageResult unchanged and the page open.
    if (ConfirmCancel(this)) {
        PageResult = 1;
        EndDialog(IDCANCEL);
    }
}
