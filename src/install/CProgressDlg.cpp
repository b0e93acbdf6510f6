// CProgressDlg: the progress dialog of the copy and registry phases, which runs their worker thread.
#include "src/install/CProgressDlg.h"

#include <chrono>
#include <thread>

#include "platform/afx/AfxUiBackend.h"
#include "platform/afx/CDataExchange.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/UiThread.h"
#include "platform/ui/seam/UiBackend.h"

namespace {

constexpr UINT kTemplate = 133;
constexpr int kActionText = 1003;
constexpr int kFileText = 1004;
constexpr int kProgressBar = 1007;
constexpr UINT kStatusDrawFlags = DT_NOPREFIX | DT_VCENTER;
constexpr UINT kCancelQuestion = 29;
constexpr UINT kCancelCaption = 30;
// WM_PROGRESS_UPDATE's wParam: copy the status texts (the worker's own request), or show the
// reports handed over.
constexpr WPARAM kUpdateTexts = 0;
constexpr WPARAM kShowReports = 1;
// The dialog's note to itself that it is on the screen.
constexpr UINT WM_PROGRESS_SHOWN = WM_USER + 14;

}  // namespace

std::atomic<bool> CProgressDlg::s_workerActive{false};
std::atomic<CProgressDlg*> CProgressDlg::s_running{nullptr};
std::atomic<std::thread::id> CProgressDlg::s_workerId{};

UINT CProgressDlg::RunWorker(LPVOID param)
{
    s_workerId.store(std::this_thread::get_id());
    return static_cast<CProgressDlg*>(param)->WorkerProc(param);
}

bool CProgressDlg::StopWorkerForExit(DWORD limitMs)
{
    CProgressDlg* dialog = s_running.load();
    if (dialog == nullptr || !s_workerActive.load())
        return true;
    dialog->StopFlag->store(1);
    if (s_workerId.load() == std::this_thread::get_id())
        return true;
    // A worker whose question or box runs on this thread, or that waits for a call it carried
    // over here, waits for this thread, which never serves it again: it is stopped where it
    // stands, between two items and outside any registry transaction (no worker carries a call
    // from inside one).
    UiThread& ui = UiThread::Get();
    if (dialog->m_workerAsks.load() || (ui.IsUiThread() && ui.Activity().freeWorkers == 0))
        return true;
    // Else it runs, or waits at its next line for the cancel question: it stops at that line.
    dialog->SetAsking(false);
    return dialog->WorkerThread->Wait(limitMs) == WAIT_OBJECT_0;
}

CProgressDlg::CProgressDlg(CWnd* parent)
    : CDialog(kTemplate, parent), FileLabel(kStatusDrawFlags, 0), ActionLabel(kStatusDrawFlags, 0)
{
    MapMessage(WM_PROGRESS_UPDATE, &CProgressDlg::OnProgressUpdate);
    MapMessage(WM_PROGRESS_SHOWN, &CProgressDlg::OnShown);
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
    WaitWhileAsked();
    std::lock_guard<std::mutex> lock(m_textLock);
    ActionText = actionText;
    FileText = fileText;
}

void CProgressDlg::WaitUntilShown(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_shownLock);
    m_shownChanged.wait_for(lock, timeout, [this] { return m_shown; });
}

void CProgressDlg::ReportStatus(const CString& actionText, const CString& fileText)
{
    WaitWhileAsked();
    if (m_followsUpdates) {
        SetStatus(actionText, fileText);
        SendMessage(WM_PROGRESS_UPDATE, kUpdateTexts, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_reports.push_back(Report{false, actionText, fileText});
    }
    HandOver(false);
}

void CProgressDlg::ReportStep(bool handOver)
{
    if (m_followsUpdates) {
        Progress.StepIt();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_reports.push_back(Report{true, CString(), CString()});
    }
    if (handOver)
        HandOver(false);
}

void CProgressDlg::BeginReportGroup()
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_grouping = true;
}

void CProgressDlg::EndReportGroup()
{
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        m_grouping = false;
        if (m_reports.empty())
            return;
    }
    HandOver(false);
}

void CProgressDlg::FlushReports()
{
    if (!m_followsUpdates)
        HandOver(true);
}

void CProgressDlg::HandOver(bool wait)
{
    if (wait) {
        {
            std::lock_guard<std::mutex> lock(m_textLock);
            m_grouping = false;
        }
        SendMessage(WM_PROGRESS_UPDATE, kShowReports, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        if (m_handOverPending || m_grouping)
            return;  // the update on its way (or the group's end) takes these reports too
        m_handOverPending = true;
    }
    PostMessage(WM_PROGRESS_UPDATE, kShowReports, 0);
}

void CProgressDlg::ShowReports()
{
    std::vector<Report> reports;
    {
        std::lock_guard<std::mutex> lock(m_textLock);
        reports.swap(m_reports);
        m_handOverPending = false;
    }
    // A backend that shows windows gets the latest texts only; one that records them, each.
    size_t lastStatus = reports.size();
    for (size_t i = 0; i < reports.size(); ++i) {
        if (!reports[i].step)
            lastStatus = i;
    }
    bool first = true;
    for (size_t i = 0; i < reports.size(); ++i) {
        const Report& report = reports[i];
        if (report.step) {
            Progress.StepIt();
        } else if (m_recordsUpdates || i == lastStatus) {
            // Each status is an update of its own, as if it had come by itself.
            if (!first)
                UiThread::Get().NextDispatch();
            first = false;
            SetStatus(report.actionText, report.fileText);
            UpdateData(FALSE);
        }
    }
}

void CProgressDlg::BeginQuestion(CDialog* question)
{
    std::lock_guard<std::mutex> lock(m_questionLock);
    QuestionDlg = question;
    m_workerAsks.store(true);
}

void CProgressDlg::EndQuestion()
{
    std::lock_guard<std::mutex> lock(m_questionLock);
    QuestionDlg = nullptr;
    m_workerAsks.store(false);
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
    if (const UiBackend* backend = CurrentUiBackend()) {
        m_followsUpdates = backend->FollowsUpdates(static_cast<int>(kTemplate));
        m_recordsUpdates = backend->RecordsUpdates();
    }
    {
        std::lock_guard<std::mutex> lock(m_shownLock);
        m_shown = false;
    }
    // Handled once the modal loop runs, which is after the dialog has been shown.
    PostMessage(WM_PROGRESS_SHOWN, 0, 0);
    if (WorkerProc != nullptr && StopFlag != nullptr) {
        s_workerActive.store(true);
        WorkerThread = AfxBeginThread(RunWorker, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
        if (WorkerThread != nullptr) {
            WorkerThread->m_bAutoDelete = FALSE;
            s_running.store(this);
        } else {
            s_workerActive.store(false);
        }
    }
    FileLabel.PathEllipsis = 1;
    ActionLabel.PathEllipsis = 1;
    return TRUE;
}

LRESULT CProgressDlg::OnProgressUpdate(WPARAM wParam, LPARAM /*lParam*/)
{
    if (wParam == kShowReports)
        ShowReports();
    else
        UpdateData(FALSE);
    return 0;
}

LRESULT CProgressDlg::OnShown(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    std::lock_guard<std::mutex> lock(m_shownLock);
    m_shown = true;
    m_shownChanged.notify_all();
    return 0;
}

void CProgressDlg::WaitWhileAsked()
{
    std::unique_lock<std::mutex> ask(m_askLock);
    m_askEnded.wait(ask, [this] { return !m_asking; });
}

void CProgressDlg::SetAsking(bool asking)
{
    {
        std::lock_guard<std::mutex> lock(m_askLock);
        m_asking = asking;
    }
    if (!asking)
        m_askEnded.notify_all();
}

void CProgressDlg::OnCancel()
{
    bool confirmed = false;
    if (Outcome.load() == 1) {
        CString text;
        CString caption;
        text.LoadString(kCancelQuestion);
        caption.LoadString(kCancelCaption);
        SetAsking(true);
        const int answer = MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION);
        if (answer != IDYES) {
            SetAsking(false);
            return;
        }
        confirmed = true;
        // The stop word is set before the worker is let go, so it stops at the line it waits at.
        if (StopFlag != nullptr)
            StopFlag->store(1);
        SetAsking(false);
    }
    if (WorkerProc != nullptr && StopFlag != nullptr && WorkerThread != nullptr)
        StopWorker();
    // A confirmed Cancel is a cancel, also when the worker reached its end while the
    // question was open (a failure it reported meanwhile stays a failure).
    if (confirmed && Outcome.load() == 0)
        Outcome.store(1);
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
    s_running.store(nullptr);
    delete WorkerThread;
    WorkerThread = nullptr;
    s_workerActive.store(false);
}
