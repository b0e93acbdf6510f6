// COverwriteDlg: the question whether an existing file may be replaced, with Yes, Yes for all and No.
#pragma once

#include <atomic>

#include "platform/afx/CButton.h"
#include "platform/afx/CDialog.h"

// The answers of the overwrite question: 0 none, 1 Yes, 2 Yes for all, 3 No.
constexpr int AnswerNone = 0;
constexpr int AnswerYes = 1;
constexpr int AnswerYesToAll = 2;
constexpr int AnswerNo = 3;

// The button that gets the focus when the question opens: 0 "&Ja", 1 "&Nein", 2 "Ja für &alle".
constexpr int FocusYes = 0;
constexpr int FocusNo = 1;
constexpr int FocusYesToAll = 2;

// The answer of the current or last question, set by the dialog's buttons
// (on the user-interface thread) and read by the worker that asked.
extern std::atomic<int> OverwriteAnswer;
// Which button gets the focus when the next question opens.
extern std::atomic<int> InitialFocus;

class COverwriteDlg : public CDialog {
public:
    explicit COverwriteDlg(CWnd* parent = nullptr);
    ~COverwriteDlg() override;

    CButton YesButton;
    CButton NoButton;
    CButton YesToAllButton;
    CString QuestionText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnYesToAll();
};
