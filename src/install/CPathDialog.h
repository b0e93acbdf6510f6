// CPathDialog: the old-style file-open dialog (template 1536) turned into a folder picker.
#pragma once

#include "platform/afx/CFileDialog.h"

// The file name is hidden and always reads "Junk", so OK returns the
// picker's current directory followed by "\Junk"; the caller keeps the directory.
class CPathDialog : public CFileDialog {
public:
    CPathDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                CWnd* parent);

    // Set by OnInitDialog; the first paint clears it and selects the first directory entry.
    int m_firstPaint = 0;

protected:
    BOOL OnInitDialog() override;
    void OnPaint() override;
};
