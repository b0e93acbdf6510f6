// COverwriteDlg: the question whether an existing file may be replaced, with Yes, Yes for all and No.
#include "src/install/COverwriteDlg.h"

#include "platform/afx/CDataExchange.h"
#include "src/FitText.h"

namespace {

constexpr UINT kTemplate = 160;
constexpr int kQuestion = 1001;
constexpr int kYesToAll = 1013;

}  // namespace

std::atomic<int> OverwriteAnswer{AnswerNone};
std::atomic<int> InitialFocus{FocusYes};

COverwriteDlg::COverwriteDlg(CWnd* parent) : CDialog(kTemplate, parent)
{
    InitialFocus.store(FocusYes);
    MapCommand(BN_CLICKED, kYesToAll, &COverwriteDlg::OnYesToAll);
}

COverwriteDlg::~COverwriteDlg() = default;

void COverwriteDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, YesButton);
    DDX_Control(pDX, IDCANCEL, NoButton);
    DDX_Control(pDX, kYesToAll, YesToAllButton);
    DDX_Text(pDX, kQuestion, QuestionText);
}

BOOL COverwriteDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A long path makes the message need more lines than the template's text holds: the question stays readable.
    FitTextToMessage(*this, kQuestion, {IDOK, kYesToAll, IDCANCEL});
    switch (InitialFocus.load()) {
    case FocusYes:
        YesButton.SetFocus();
        return FALSE;
    case FocusNo:
        NoButton.SetFocus();
        return FALSE;
    case FocusYesToAll:
        YesToAllButton.SetFocus();
        return FALSE;
    default:
        return TRUE;
    }
}

void COverwriteDlg::OnOK()
{
    OverwriteAnswer.store(AnswerYes);
    EndDialog(IDOK);
}

void COverwriteDlg::OnYesToAll()
{
    OverwriteAnswer.store(AnswerYesToAll);
    EndDialog(IDOK);
}

void COverwriteDlg::OnCancel()
{
    OverwriteAnswer.store(AnswerNo);
    EndDialog(IDCANCEL);
}
