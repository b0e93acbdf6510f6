// The text pages (welcome, copyright, closing text): CTextPageDlg on template 129 and ShowTextPage.
#pragma once

#include "platform/afx/CBitmap.h"
#include "platform/afx/CButton.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CEdit.h"
#include "platform/afx/CStatic.h"
#include "platform/afx/CString.h"

// Shows the text of workspace file `fileName` on a page titled `caption`.
// 0 Continue, 1 Back, -35 cancelled; -3 when the file is missing or empty and
// -1 when the page ended otherwise (each after the installation error box).
[[nodiscard]] int ShowTextPage(const char* fileName, const char* caption, int backEnabled, int cancelEnabled,
                               int bitmapId);
// The whole file at `path`, bytes as they are, up to its first zero byte.
// 0, or -3 when it cannot be opened or not one byte could be read.
[[nodiscard]] int ReadTextFile(CString& text, const char* path);

class CTextPageDlg : public CDialog {
public:
    explicit CTextPageDlg(CWnd* parent = nullptr);
    ~CTextPageDlg() override;

    CEdit m_text;
    CButton m_continue;
    CButton m_cancel;
    CButton m_back;
    CStatic m_picture;
    CString Text;
    CString Caption;
    int BitmapId = 0;
    int BackEnabled = 1;
    int CancelEnabled = 1;
    // How the page was left: 1 cancelled, 2 Back, 3 Continue; 0 otherwise.
    int PageResult = 0;
    CBitmap m_bitmap;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnBack();
};
