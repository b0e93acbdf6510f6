// The language page: the languages of "lng.dat" in a sorted list, and ChooseLanguage, which reads the file.
#pragma once

#include "platform/afx/CButton.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CListBox.h"
#include "platform/afx/CString.h"

// Reads "lng.dat" at `path` (one "name=library;code" a line) and, when it
// offers more than one language (or none), lets the user choose with
// CLanguageDlg. 0 with `library` and `code` set; -1 when the file cannot be
// opened or read or a line is malformed (an empty one included; outputs
// unchanged, nothing shown); -35 when the user cancelled.
[[nodiscard]] int ChooseLanguage(const char* path, CString& library, CString& code);

// Template 163. The list box sorts, so an entry is matched to its line by its text.
class CLanguageDlg : public CDialog {
public:
    CLanguageDlg(const CStringList& names, const CStringList& libraries, const CStringList& codes,
                 CWnd* parent = nullptr);
    ~CLanguageDlg() override;

    CListBox m_list;
    CButton m_continue;
    CButton m_cancel;
    CString SelectedName;
    const CStringList& LanguageNames;
    const CStringList& LanguageLibraries;
    const CStringList& LanguageCodes;
    CString ChosenLibrary;
    CString ChosenCode;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnSelectionChange();
};
