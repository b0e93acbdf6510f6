// CFileDialog: the old-style file-open dialog (template 1536 or the program's own), over the machine's directories.
#pragma once

#include <string>

#include "platform/afx/CDialog.h"

// OPENFILENAME flags.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};

// Control ids of the old-style dialog.
constexpr int IDC_FILE_NAME_EDIT = 1152;   // edt1: the file name
constexpr int IDC_FILE_LIST = 1120;        // lst1: the files of the current directory
constexpr int IDC_DIRECTORY_LIST = 1121;   // lst2: the path to the current directory and its sub-directories
constexpr int IDC_DIRECTORY_TEXT = 1088;   // stc1: the current directory
constexpr int IDC_FILE_TYPE_COMBO = 1136;  // cmb1
constexpr int IDC_DRIVE_COMBO = 1137;      // cmb2
constexpr int IDC_HELP_BUTTON = 1038;      // pshHelp: shown only with OFN_SHOWHELP
constexpr int IDC_READ_ONLY_CHECK = 1040;  // chx1: hidden with OFN_HIDEREADONLY

// The dialog shows the current directory (1088), the path to it and its
// sub-directories (1121: "C:\", then one entry per directory of the path,
// then the sub-directories; a double click on an entry moves there), the
// files matching the filter (1120) and the file name (1152). OK with a name
// that is an existing directory moves into it; any other name ends the dialog
// with IDOK and the path of the current directory joined with the name.
// With OFN_ENABLETEMPLATE the template `lpTemplateName` of the module
// `hInstance` is used (its controls keep the ids above), else a built-in one
// (template id 1536). The controls are filled before OnInitDialog runs, so a
// derived class may change them there. The process's current directory is
// not changed.
class CFileDialog : public CDialog {
public:
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr, CWnd* parent = nullptr);

    OPENFILENAME m_ofn;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    CString GetPathName() const { return CString(m_file); }
    CString GetFolderPath() const { return m_directory; }

protected:
    void OnOK() override;
    bool ResolveTemplate(DialogTemplate& out) const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnDirectoryDoubleClick();
    void ShowDirectory(const CString& directory);

    char m_file[MAX_PATH] = {};
    std::string m_filter;       // the filter with its "|" turned into NULs
    CString m_directory;        // the current directory of the dialog
    std::vector<std::string> m_pathEntries;  // the directories behind the first entries of 1121
};
