// CProgressDlg: the progress dialog of the copy and registry phases, which runs their worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/afx/CButton.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CProgressCtrl.h"
#include "platform/afx/CWinThread.h"
#include "src/install/CEllipsisLabel.h"

// The worker's request to the dialog to copy ActionText and FileText into the two status lines.
constexpr UINT WM_PROGRESS_UPDATE = WM_USER + 13;

// The protocol with the worker (a thread function that receives the dialog):
// it reports with SetStatus and WM_PROGRESS_UPDATE (sent, or posted), moves the
// bar through Progress, ends by setting Outcome (0 done, 2 failed or aborted)
// and posting WM_CLOSE, and stops at its next check point when the word at
// StopFlag is non-zero. A modal question it shows is registered with
// BeginQuestion/EndQuestion, so that a confirmed Cancel can end it.
class CProgressDlg : public CDialog {
public:
    explicit CProgressDlg(CWnd* parent = nullptr);
    ~CProgressDlg() override;

    // Stores the worker and the stop word, and sets the stop word to 0.
    void SetWorker(AFX_THREADPROC workerProc, std::atomic<int32_t>* stopFlag);

    // Worker side: sets both status texts at once (the dialog reads them only
    // in its update handler, under the same lock). A worker sets its status at
    // the start of every line: while the user is asked whether to cancel, it
    // waits here, so nothing more is installed before the answer.
    void SetStatus(const CString& actionText, const CString& fileText);
    // Worker side: waits until the dialog is on the screen, at most `timeout`, so that the work
    // it shows does not begin unseen.
    void WaitUntilShown(std::chrono::milliseconds timeout);
    // Worker side: the status texts of the next item, and a step of the bar. They are handed over
    // without waiting for the dialog, several at once while it is busy; a backend that records
    // every change still gets each of them, in order, and one that acts on status updates gets
    // them one at a time, each before the worker goes on (as with SetStatus and a sent update).
    // While the user is asked whether to cancel, ReportStatus waits (as SetStatus does).
    void ReportStatus(const CString& actionText, const CString& fileText);
    // `handOver` false: the step waits for the next report or flush to take it along.
    void ReportStep(bool handOver = true);
    // Worker side: the reports between these two are handed over together, at the end.
    void BeginReportGroup();
    void EndReportGroup();
    // Worker side: everything reported is shown before this returns; before a question or the end.
    void FlushReports();
    // Worker side: `question` is about to run modally; Cancel may end it from now on.
    void BeginQuestion(CDialog* question);
    // Worker side: the question's DoModal has returned; after this the dialog
    // no longer touches it, so the worker may delete it.
    void EndQuestion();

    // True from the start of a worker until the dialog has waited for its end:
    // meanwhile nothing else may extract from the package.
    static bool WorkerActive() { return s_workerActive.load(); }
    // For a run that ends at once: asks the running worker (if any) to stop, lets it go on from
    // a cancel question it waits at, and waits for its end at most `limitMs` milliseconds. True
    // when no worker runs any more or the caller is the worker itself (which shows its boxes
    // outside any registry transaction, so nothing of its work is half done then).
    static bool StopWorkerForExit(DWORD limitMs);

    CEllipsisLabel FileLabel;
    CEllipsisLabel ActionLabel;
    CButton CancelButton;
    CProgressCtrl Progress;

    CString ActionText;
    CString FileText;
    // 1: the worker has not completed (also after a cancel); 0: it reached the
    // end of its script; 2: it stopped on a failure or on the user's abort.
    std::atomic<int32_t> Outcome{1};
    CDialog* QuestionDlg = nullptr;  // guarded by m_questionLock
    AFX_THREADPROC WorkerProc = nullptr;
    std::atomic<int32_t>* StopFlag = nullptr;
    CWinThread* WorkerThread = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT OnProgressUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnShown(WPARAM wParam, LPARAM lParam);

private:
    // Asks the worker to stop, ends its question, waits for it and deletes its thread object.
    void StopWorker();
    // Hands the reports over when none are on their way; `wait`: and waits until they are shown.
    void HandOver(bool wait);
    // User-interface side: shows the reports handed over.
    void ShowReports();

    struct Report {
        bool step = false;  // a step of the bar, else the two texts
        CString actionText;
        CString fileText;
    };
    // The cancel question opens or closes; a worker waiting in SetStatus goes on when it closes.
    void SetAsking(bool asking);
    // Worker side: returns once no cancel question is open.
    void WaitWhileAsked();

    // Worker side: a question of the worker (BeginQuestion) is open on the user-interface thread.
    std::atomic<bool> m_workerAsks{false};
    std::mutex m_textLock;
    std::vector<Report> m_reports;      // guarded by m_textLock
    bool m_handOverPending = false;     // guarded by m_textLock: an update is on its way
    bool m_grouping = false;            // guarded by m_textLock: reports wait for EndReportGroup
    bool m_followsUpdates = false;      // set before the worker starts
    bool m_recordsUpdates = false;
    std::mutex m_shownLock;
    std::condition_variable m_shownChanged;
    bool m_shown = false;               // guarded by m_shownLock
    std::mutex m_questionLock;
    std::mutex m_askLock;
    std::condition_variable m_askEnded;
    bool m_asking = false;  // guarded by m_askLock
    static std::atomic<bool> s_workerActive;
    // The dialog whose worker runs, and the worker's thread: for StopWorkerForExit.
    static std::atomic<CProgressDlg*> s_running;
    static std::atomic<std::thread::id> s_workerId;
    // Runs WorkerProc on the worker thread, known by its id.
    static UINT RunWorker(LPVOID param);
};
