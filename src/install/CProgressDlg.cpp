// CProgressDlg: the progress dialog of the copy and registry phases, which runs their worker thread.
#include "src/install/CProgressDlg.h"

#include <chrono>
#include <thread>

#include "platform/afx/CDataExchange.h"
#include "platform/afx/CWinApp.h"

namespace {

constexpr UINT kTemplate = 133;
constexpr int kActionText = 1003;
constexpr int kFileText = 1004;
constexpr int kProgressBar = 1007;
constexpr UINT kStatusDrawFlags = DT_NOPREFIX | DT_VCENTER;
constexpr UINT kCancelQuestion = 29;
constexpr UINT kCancelCaption = 30;

}  // namespace

std::atomic<bool> CProgressDlg::s_workerActive{false};

CProgressDlg::CProgressDlg(CWnd* parent)
    : CDialog(kTemplate, parent), FileLabel(kStatusDrawFlags, 0), ActionLabel(kStatusDrawFlags, 0)
{
    MapMessage(WM_PROGRESS_UPDATE, &CProgressDlg::OnProgressUpdate);
}

CProgressDlg::~CProgressDlg()
{
    // A dialog ended some other way (its window destroyed under it) still
    // never leaves a worker running behind it.
    if (WorkerThread != nullptr)
        StopWorker();
}

void CProgressDlg::SetWorker(AFX_THREADPROC workerProc, std::atomic<int32_t>* stopFlag)
{
    WorkerProc = workerProc;
    StopFlag = stopFlag;
    if (StopFlag != nullptr)
        StopFlag->store(0);
}

void CProgressDlg::SetStatus(const CString& actionText, const CString& fileText)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    ActionText = actionText;
    FileText = fileText;
}

void CProgressDlg::BeginQuestion(CDialog* question)
{
    std::lock_guard<std::mutex> lock(m_questionLock);
    QuestionDlg = question;
}

void CProgressDlg::EndQuestion()
{
    std::lock_guard<std::mutex> lock(m_questionLock);
    QuestionDlg = nullptr;
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kFileText, FileLabel);
    DDX_Control(pDX, kActionText, ActionLabel);
    DDX_Control(pDX, IDCANCEL, CancelButton);
    DDX_Control(pDX, kProgressBar, Progress);
    std::lock_guard<std::mutex> lock(m_textLock);
    DDX_Text(pDX, kActionText, ActionText);
    DDX_Text(pDX, kFileText, FileText);
}

BOOL CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow(AfxGetMainWnd());
    if (WorkerProc != nullptr && StopFlag != nullptr) {
        s_workerActive.store(true);
        WorkerThread = AfxBeginThread(WorkerProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
        if (WorkerThread != nullptr)
            WorkerThread->m_bAutoDelete = FALSE;
        else
            s_workerActive.store(false);
    }
    FileLabel.PathEllipsis = 1;
    ActionLabel.PathEllipsis = 1;
    return TRUE;
}

LRESULT CProgressDlg::OnProgressUpdate(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    UpdateData(FALSE);
    return 0;
}

void CProgressDlg::OnCancel()
{
    if (Outcome.load() == 1) {
        CString text;
        CString caption;
        text.LoadString(kCancelQuestion);
        caption.LoadString(kCancelCaption);
        if (MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    if (WorkerProc != nullptr && StopFlag != nullptr && WorkerThread != nullptr)
        StopWorker();
    EndDialog(IDCANCEL);
}

void CProgressDlg::StopWorker()
{
    StopFlag->store(1);
    {
        std::lock_guard<std::mutex> lock(m_questionLock);
        if (QuestionDlg != nullptr) {
            QuestionDlg->EndDialog(IDCANCEL);
            QuestionDlg = nullptr;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The wait keeps serving the calls the worker carries over to this thread
    // (its status updates and progress-bar steps), so neither waits for ever.
    WorkerThread->Wait(INFINITE);
    delete WorkerThread;
    WorkerThread = nullptr;
    s_workerActive.store(false);
}
