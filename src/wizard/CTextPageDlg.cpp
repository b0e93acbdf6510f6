// The text pages and the reading of their text files.
#include "src/wizard/CTextPageDlg.h"

#include <climits>
#include <memory>

#include "platform/afx/CDataExchange.h"
#include "platform/afx/CWinApp.h"
#include "platform/win/Crt.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/Workspace.h"
#include "src/wizard/CancelQuestion.h"

// Loads a text file into a string and shows it on a modal page whose buttons decide the returned
// code. ShowTextPage fills the page's public fields before DoModal, because OnInitDialog and the
// data exchange use them. The button handlers leave a number in PageResult, which ShowTextPage
// translates once the dialog has closed.
int ReadTextFile(CString& text, const char* path)
{
    crt::FILE* file = crt::fopen(path, "rb");
    if (!file)
        return -3;
    long length = -1;
    if (crt::fseek(file, 0, SEEK_END) == 0)
        length = crt::ftell(file);
    // The text must fit one string with its terminating zero.
    if (length < 0 || length >= INT_MAX || crt::fseek(file, 0, SEEK_SET) != 0) {
        crt::fclose(file);
        return -3;
    }
    char* buffer = text.GetBuffer(static_cast<int>(length) + 1);
    const size_t read = crt::fread(buffer, 1, static_cast<size_t>(length), file);
    // A short read ends the text early: 10 of 12 bytes put the zero at index 10, so ReleaseBuffer
    // does not measure into unfilled memory.
    buffer[read] = '\0';
    text.ReleaseBuffer();
    crt::fclose(file);
    return read > 0 ? 0 : -3;
}

int ShowTextPage(const char* fileName, const char* caption, int backEnabled, int cancelEnabled, int bitmapId)
{
    auto page = std::make_unique<CTextPageDlg>();
    page->BackEnabled = backEnabled;
    page->CancelEnabled = cancelEnabled;
    if (ReadTextFile(page->Text, WorkspaceFilePath(fileName)) != 0) {
        ShowInstallError();
        return -3;
    }
    page->Caption = caption;
    page->BitmapId = bitmapId;
    page->DoModal();
    const int result = page->PageResult;
    page.reset();
    // The page's numbers differ from the returned ones: Back is 2 there and 1 here, while
    // Continue's 3 takes the default branch.
    switch (result) {
    case 1:
        return -35;
    case 2:
        return 1;
    case 0:
        ShowInstallError();
        return -1;
    default:
        return 0;
    }
}

CTextPageDlg::CTextPageDlg(CWnd* parent) : CDialog(IDD_TEXT_PAGE, parent)
{
    MapCommand(BN_CLICKED, IDC_BACK, &CTextPageDlg::OnBack);
}

CTextPageDlg::~CTextPageDlg() = default;

void CTextPageDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEXT, m_text);
    DDX_Control(pDX, IDOK, m_continue);
    DDX_Control(pDX, IDCANCEL, m_cancel);
    DDX_Control(pDX, IDC_BACK, m_back);
    DDX_Control(pDX, IDC_PICTURE, m_picture);
    DDX_Text(pDX, IDC_TEXT, Text);
}

BOOL CTextPageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow(AfxGetMainWnd());
    SetWindowText(Caption);
    if (BitmapId == 0)
        BitmapId = IDB_PAGE;
    // A bitmap the library in force does not have leaves the page without a picture.
    if (m_bitmap.LoadBitmap(static_cast<UINT>(BitmapId)))
        m_picture.SetBitmap(m_bitmap);
    else
        m_picture.SetBitmap(nullptr);
    m_back.EnableWindow(BackEnabled);
    m_cancel.EnableWindow(CancelEnabled);
    m_text.SetSel(-1, 0);
    m_text.SetFocus();
    // FALSE keeps the focus set above; TRUE would let the dialog manager move it.
    return FALSE;
}

void CTextPageDlg::OnOK()
{
    PageResult = 3;
    CDialog::OnOK();
}

void CTextPageDlg::OnBack()
{
    PageResult = 2;
    // Back closes with IDOK just as Continue does, so only PageResult tells them apart.
    CDialog::OnOK();
}

void CTextPageDlg::OnCancel()
{
    // On No nothing is closed and PageResult stays unchanged.
    if (ConfirmCancel(this)) {
        PageResult = 1;
        CDialog::OnCancel();
    }
}
