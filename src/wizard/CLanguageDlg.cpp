// The language page and the reading of "lng.dat".
#include "src/wizard/CLanguageDlg.h"

#include <cstring>
#include <iterator>

#include "platform/afx/CDataExchange.h"
#include "platform/win/Crt.h"
#include "res/resource.h"
#include "src/ErrorState.h"
#include "src/wizard/CancelQuestion.h"

namespace {

// One read of a line: at most 510 characters; the rest of a longer line is read as the next line.
constexpr int kLineBuffer = 511;

}  // namespace

// Fills three parallel lists in which one position holds the name, library and code of the same
// line. CLanguageDlg relies on that pairing, so a line must add to all three or end the read.
int ChooseLanguage(const char* path, CString& library, CString& code)
{
    crt::FILE* file = crt::fopen(path, "r");
    if (!file)
        return -1;
    CStringList names;
    CStringList libraries;
    CStringList codes;
    char line[kLineBuffer];
    while (crt::fgets(line, kLineBuffer, file)) {
        if (char* lineFeed = std::strrchr(line, '\n'))
            *lineFeed = '\0';
        // The line is cut from its end: "German=ger.dll;49" gives the code "49", then the library
        // "ger.dll", then the name "German". With the code cut off first, an equals sign inside it
        // cannot pass for the separator.
        char* semicolon = std::strrchr(line, ';');
        if (!semicolon) {
            crt::fclose(file);
            return -1;
        }
        codes.AddTail(semicolon + 1);
        *semicolon = '\0';
        char* equals = std::strchr(line, '=');
        if (!equals) {
            crt::fclose(file);
            return -1;
        }
        libraries.AddTail(equals + 1);
        *equals = '\0';
        names.AddTail(line);
    }
    // A read that failed before the end of the file is no complete list.
    const bool readFailed = crt::ferror(file) != 0;
    crt::fclose(file);
    if (readFailed)
        return -1;

    if (names.GetCount() == 1) {
        library = libraries.Items().front();
        code = codes.Items().front();
        return 0;
    }
    // The dialog holds references to the three lists, not copies, so they must outlive it.
    CLanguageDlg dialog(names, libraries, codes);
    if (dialog.DoModal() == IDCANCEL)
        return -35;
    library = dialog.ChosenLibrary;
    code = dialog.ChosenCode;
    return 0;
}

CLanguageDlg::CLanguageDlg(const CStringList& names, const CStringList& libraries, const CStringList& codes,
                           CWnd* parent)
    : CDialog(IDD_LANGUAGE, parent), LanguageNames(names), LanguageLibraries(libraries), LanguageCodes(codes)
{
    MapCommand(LBN_SELCHANGE, IDC_LIST, &CLanguageDlg::OnSelectionChange);
}

CLanguageDlg::~CLanguageDlg() = default;

void CLanguageDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Control(pDX, IDOK, m_continue);
    DDX_Control(pDX, IDCANCEL, m_cancel);
    DDX_LBString(pDX, IDC_LIST, SelectedName);
}

BOOL CLanguageDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_list; filling the list has to wait for
    // it.
    CDialog::OnInitDialog();
    for (const CString& name : LanguageNames.Items())
        m_list.AddString(name);
    m_list.SetCurSel(0);
    return TRUE;
}

void CLanguageDlg::OnSelectionChange()
{
    // GetCurSel gives -1 when nothing is selected, which disables the button.
    m_continue.EnableWindow(m_list.GetCurSel() >= 0);
}

void CLanguageDlg::OnOK()
{
    UpdateData(TRUE);
    auto library = LanguageLibraries.Items().begin();
    auto code = LanguageCodes.Items().begin();
    // The iterators advance in step with the names, so the chosen pair belongs to the name being
    // compared. Of two equal names, the first line wins.
    for (const CString& name : LanguageNames.Items()) {
        ChosenLibrary = *library++;
        ChosenCode = *code++;
        if (name == SelectedName) {
            CDialog::OnOK();
            return;
        }
    }
    // No name matched: ending with IDCANCEL makes ChooseLanguage return -35, and the pair left by
    // the loop is not used.
    ShowInstallError();
    EndDialog(IDCANCEL);
}

void CLanguageDlg::OnCancel()
{
    if (ConfirmCancel(this))
        EndDialog(IDCANCEL);
}
