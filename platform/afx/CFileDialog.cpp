// CFileDialog: the old-style file-open dialog over the machine's directories.
#include "platform/afx/CFileDialog.h"

#include <algorithm>
#include <cstring>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CListBox.h"
#include "platform/win/WinFile.h"

namespace {

// Makes one control of the built-in template, always as a visible child. Position and size are in
// dialog units, which CDialog::Create turns into pixels. The id is cut to 16 bits because Create
// widens it again with its sign: -1 is stored as 0xFFFF and comes back as -1.
DialogItemTemplate BuiltinItem(const char* cls, int id, const char* text, DWORD style, short x, short y, short cx, short cy)
{
    DialogItemTemplate item;
    item.windowClass = cls;
    item.id = static_cast<DWORD>(static_cast<WORD>(id));
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

bool IsDirectory(const CString& path)
{
    const DWORD attributes = GetFileAttributes(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // count as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Adds a separator only where none ends the directory: "C:\" and "a" give "C:\a", "C:\x" and "a"
// give "C:\x\a".
CString Join(const CString& directory, const CString& name)
{
    if (directory.IsEmpty())
        return name;
    const char last = directory[directory.GetLength() - 1];
    return (last == '\\' || last == '/') ? directory + name : directory + "\\" + name;
}

// The first pattern of a filter ("Alle Dateien (*.*)|*.*||" gives "*.*").
CString FirstPattern(const std::string& filter)
{
    // Expects the filter as the constructor stores it, with each '|' already turned into NUL. The
    // pattern starts after the first NUL and ends at the next one; a missing or empty pattern
    // means all files.
    const size_t nul = filter.find('\0');
    if (nul == std::string::npos)
        return "*.*";
    const char* pattern = filter.c_str() + nul + 1;
    return *pattern ? CString(pattern) : CString("*.*");
}

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : CDialog(1536, parent)
{
    (void)openFileDialog;
    MapCommand(LBN_DBLCLK, IDC_DIRECTORY_LIST, &CFileDialog::OnDirectoryDoubleClick);
    m_ofn = OPENFILENAME{};
    m_ofn.lStructSize = sizeof(OPENFILENAME);
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.lpstrDefExt = defaultExtension;
    if (fileName)
        std::snprintf(m_file, sizeof m_file, "%s", fileName);
    // m_ofn points into this object, at m_file here and at m_filter below, so neither pointer may
    // be used after the dialog object is gone.
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = MAX_PATH;
    if (filter) {
        m_filter = filter;
        // "Text|*.txt||" becomes a list of NUL-separated strings closed by an empty one. It is
        // done on the member copy, which must not change afterwards because lpstrFilter points
        // into it.
        std::replace(m_filter.begin(), m_filter.end(), '|', '\0');
        m_ofn.lpstrFilter = m_filter.c_str();
    }
}

// Called by CDialog::Create. With OFN_ENABLETEMPLATE the program's own template is used, and if
// that is not found DoModal returns -1; there is no fallback to the built-in layout.
bool CFileDialog::ResolveTemplate(DialogTemplate& out) const
{
    if (m_ofn.Flags & OFN_ENABLETEMPLATE) {
        const CResourceModule* module = AfxResourceModule(m_ofn.hInstance);
        const uintptr_t name = reinterpret_cast<uintptr_t>(m_ofn.lpTemplateName);
        // The template name must be an integer id carried in the pointer, from 1 to 0xFFFF. Null
        // and real string pointers are refused.
        return module && name != 0 && name < 0x10000 && module->FindDialog(static_cast<int>(name), out);
    }
    out = DialogTemplate{};
    out.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    out.title = "Open";
    out.pointSize = 8;
    out.faceName = "MS Sans Serif";
    out.cx = 264;
    out.cy = 134;
    // The file name edit comes first because RunInit focuses the first usable tab stop. The
    // directory list has no LBS_SORT: its rows must stay in the order ShowDirectory inserts them.
    out.items = {
        BuiltinItem("EDIT", IDC_FILE_NAME_EDIT, "", WS_TABSTOP | ES_AUTOHSCROLL, 6, 16, 90, 12),
        BuiltinItem("LISTBOX", IDC_FILE_LIST, "", WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 6, 32, 90, 68),
        BuiltinItem("STATIC", IDC_DIRECTORY_TEXT, "", SS_NOPREFIX, 110, 18, 92, 9),
        BuiltinItem("LISTBOX", IDC_DIRECTORY_LIST, "", WS_TABSTOP | LBS_NOTIFY, 110, 32, 92, 68),
        BuiltinItem("COMBOBOX", IDC_DRIVE_COMBO, "", WS_TABSTOP, 110, 114, 92, 68),
        BuiltinItem("BUTTON", IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 208, 6, 50, 14),
        BuiltinItem("BUTTON", IDCANCEL, "Cancel", WS_TABSTOP, 208, 24, 50, 14),
    };
    return true;
}

// Settles m_directory and m_file before the base class creates the window, since WindowProc fills
// the controls from them on WM_INITDIALOG.
INT_PTR CFileDialog::DoModal()
{
    // The start: the directory of the initial file name when it has one and it exists, else the current directory.
    CString start;
    // A copy, because lpstrFile may point at m_file, which is rewritten below.
    CString initial = m_ofn.lpstrFile ? CString(m_ofn.lpstrFile) : CString();
    if (!initial.IsEmpty() && IsDirectory(initial)) {
        start = initial;
        initial.Empty();
    } else {
        const int cut = std::max(initial.ReverseFind('\\'), initial.ReverseFind('/'));
        // "C:\d\a.txt" has its cut at 4 and gives "C:\d" and "a.txt". At a cut of 2 the separator
        // is kept, so "C:\a.txt" starts in "C:\" and not in the drive's current directory "C:". If
        // the directory does not exist, the name keeps its whole path.
        if (cut >= 0 && IsDirectory(initial.Left(cut == 2 ? 3 : cut))) {
            start = initial.Left(cut == 2 ? 3 : cut);
            initial = initial.Mid(cut + 1);
        }
    }
    // lpstrInitialDir counts only when the file name gave no directory.
    if (start.IsEmpty() && m_ofn.lpstrInitialDir && IsDirectory(m_ofn.lpstrInitialDir))
        start = m_ofn.lpstrInitialDir;
    if (start.IsEmpty()) {
        char current[MAX_PATH];
        const DWORD n = GetCurrentDirectory(MAX_PATH, current);
        // The call returns 0 on failure and the needed size when the buffer is too small, so both
        // ends are checked.
        start = (n > 0 && n < MAX_PATH) ? CString(current) : CString("C:\\");
    }
    char full[MAX_PATH];
    // ShowDirectory takes the first three characters as the root, so a relative start must be made
    // absolute here.
    const DWORD n = GetFullPathName(start, MAX_PATH, full, nullptr);
    m_directory = (n > 0 && n < MAX_PATH) ? CString(full) : start;
    std::snprintf(m_file, sizeof m_file, "%s", static_cast<const char*>(initial));
    return CDialog::DoModal();
}

LRESULT CFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog fills its controls before the program's OnInitDialog sees them.
    if (message == WM_INITDIALOG) {
        SetDlgItemText(IDC_FILE_NAME_EDIT, m_file);
        ShowDirectory(m_directory);
        // These two controls can only come from a program's template; the built-in one has
        // neither. The read-only box is hidden on request, the help button unless it is requested.
        if (CWnd* readOnly = (m_ofn.Flags & OFN_HIDEREADONLY) ? GetDlgItem(IDC_READ_ONLY_CHECK) : nullptr)
            readOnly->ShowWindow(SW_HIDE);
        if (CWnd* help = (m_ofn.Flags & OFN_SHOWHELP) ? nullptr : GetDlgItem(IDC_HELP_BUTTON))
            help->ShowWindow(SW_HIDE);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CFileDialog::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

// Refills both lists for a new current directory. Row i of the directory list stands for
// m_pathEntries[i] as long as i is below its size; the rows after that are subdirectories.
// OnDirectoryDoubleClick relies on this order.
void CFileDialog::ShowDirectory(const CString& directory)
{
    m_directory = directory;
    // Without a trailing separator, except the root ("C:\").
    while (m_directory.GetLength() > 3 && (m_directory.Right(1) == "\\" || m_directory.Right(1) == "/"))
        m_directory = m_directory.Left(m_directory.GetLength() - 1);
    SetDlgItemText(IDC_DIRECTORY_TEXT, m_directory);

    auto* directories = static_cast<CListBox*>(GetDlgItem(IDC_DIRECTORY_LIST));
    auto* files = static_cast<CListBox*>(GetDlgItem(IDC_FILE_LIST));
    m_pathEntries.clear();
    if (directories) {
        directories->ResetContent();
        // The path: the root, then each directory down to the current one.
        std::string path = m_directory.str();
        std::string prefix = path.size() >= 3 ? path.substr(0, 3) : path;
        m_pathEntries.push_back(prefix);
        directories->InsertString(-1, prefix.c_str());
        size_t at = prefix.size();
        // For "C:\a\b" the rows are "C:\", "a" and "b", with the entries "C:\", "C:\a" and
        // "C:\a\b". An empty component between doubled separators adds neither row nor entry,
        // which keeps the two in step.
        while (at < path.size()) {
            size_t next = path.find_first_of("\\/", at);
            if (next == std::string::npos)
                next = path.size();
            const std::string component = path.substr(at, next - at);
            if (!component.empty()) {
                m_pathEntries.push_back(path.substr(0, next));
                directories->InsertString(-1, component.c_str());
            }
            at = next + 1;
        }
    }
    std::vector<std::string> subdirectories, matches;
    WIN32_FIND_DATA data;
    // Directories are searched with "*.*" and not with the filter, which would hide those that do
    // not match it. "." and ".." are left out because the path rows already lead upwards.
    HANDLE find = FindFirstFile(Join(m_directory, "*.*"), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strcmp(data.cFileName, ".") != 0 &&
                std::strcmp(data.cFileName, "..") != 0)
                subdirectories.push_back(data.cFileName);
        } while (FindNextFile(find, &data));
        FindClose(find);
    }
    find = FindFirstFile(Join(m_directory, FirstPattern(m_filter)), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                matches.push_back(data.cFileName);
        } while (FindNextFile(find, &data));
        FindClose(find);
    }
    std::sort(subdirectories.begin(), subdirectories.end(),
              [](const std::string& a, const std::string& b) { return CString(a).CompareNoCase(b.c_str()) < 0; });
    if (directories) {
        for (const std::string& sub : subdirectories)
            directories->InsertString(-1, sub.c_str());
        // Selects the current directory, the last path row: index 2 for "C:\a\b".
        directories->SetCurSel(static_cast<int>(m_pathEntries.size()) - 1);
    }
    if (files) {
        files->ResetContent();
        for (const std::string& match : matches)
            files->AddString(match.c_str());
    }
}

void CFileDialog::OnDirectoryDoubleClick()
{
    auto* directories = static_cast<CListBox*>(GetDlgItem(IDC_DIRECTORY_LIST));
    if (!directories)
        return;
    const int sel = directories->GetCurSel();
    if (sel < 0)
        return;
    if (sel < static_cast<int>(m_pathEntries.size())) {
        // The argument becomes a CString of its own, which matters because ShowDirectory clears
        // m_pathEntries.
        ShowDirectory(m_pathEntries[static_cast<size_t>(sel)].c_str());
        return;
    }
    CString name;
    directories->GetText(sel, name);
    ShowDirectory(Join(m_directory, name));
}

// Replaces the base handler: an empty name does nothing, a directory is opened in the lists, and
// any other name that fits is stored and ends the dialog.
void CFileDialog::OnOK()
{
    CString name;
    GetDlgItemText(IDC_FILE_NAME_EDIT, name);
    if (name.IsEmpty())
        return;
    const bool absolute = (name.GetLength() >= 2 && name[1] == ':') || name[0] == '\\' || name[0] == '/';
    const CString path = absolute ? name : Join(m_directory, name);
    if (IsDirectory(path)) {
        // A directory name moves there, as in the old dialog.
        char full[MAX_PATH];
        // Resolves names such as "..": from "C:\a" the joined "C:\a\.." becomes "C:\", so no ".."
        // shows up as a path row.
        const DWORD n = GetFullPathName(path, MAX_PATH, full, nullptr);
        ShowDirectory((n > 0 && n < MAX_PATH) ? CString(full) : path);
        SetDlgItemText(IDC_FILE_NAME_EDIT, "");
        return;
    }
    // Equal length is refused too, as the NUL needs a byte: a buffer of 260 holds at most 259
    // characters.
    if (static_cast<DWORD>(path.GetLength()) >= std::min<DWORD>(m_ofn.nMaxFile, MAX_PATH))
        return;  // does not fit the caller's buffer: the dialog stays open
    std::snprintf(m_file, sizeof m_file, "%s", static_cast<const char*>(path));
    // By default lpstrFile is m_file itself, and snprintf must not copy a buffer onto itself.
    if (m_ofn.lpstrFile && m_ofn.lpstrFile != m_file)
        std::snprintf(m_ofn.lpstrFile, m_ofn.nMaxFile, "%s", m_file);
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    // Index of the name within the path: 5 for "C:\d\a.txt", and 0 without a separator, where cut
    // is -1.
    m_ofn.nFileOffset = static_cast<WORD>(cut + 1);
    EndDialog(IDOK);
}
