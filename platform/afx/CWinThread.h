// CWinThread and AfxBeginThread: worker threads the user-interface thread can wait for.
#pragma once

#include <memory>
#include <thread>

#include "platform/win/WinProcess.h"
#include "platform/win/WinUserTypes.h"

using AFX_THREADPROC = UINT (*)(LPVOID);

// A worker thread. With m_bAutoDelete (the default) the object deletes
// itself after the thread has ended; the deletion is done by the
// user-interface thread at its next loop step, so a program that clears
// m_bAutoDelete right after AfxBeginThread (on the user-interface thread)
// always keeps the object. Waiting on the user-interface thread keeps serving
// the calls workers carry over to it (see UiThread).
class CWinThread {
public:
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    BOOL m_bAutoDelete = TRUE;
    // A handle of the platform layer's one table: WaitForSingleObject and
    // GetExitCodeThread take it like a process handle. It belongs to this
    // object, which closes it when it is deleted.
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;

    // Starts the thread (held back with CREATE_SUSPENDED until ResumeThread). The program
    // starts its workers at once; ResumeThread and GetExitCode only the tests call.
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, void* security = nullptr);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int priority);
    // WAIT_OBJECT_0 when the thread has ended, WAIT_TIMEOUT after `ms` milliseconds.
    DWORD Wait(DWORD ms = INFINITE);
    // STILL_ACTIVE (259) while it runs, else the thread function's result.
    BOOL GetExitCode(DWORD* code) const;

    struct State;

private:
    void Start();
    AFX_THREADPROC m_proc;
    LPVOID m_param;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    bool m_suspended = false;
};


// Creates and starts a worker running `proc(param)`; null when it cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, void* security = nullptr);
