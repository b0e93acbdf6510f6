// CWinThread and AfxBeginThread: worker threads the user-interface thread can wait for.
#include "platform/afx/CWinThread.h"

#include <cassert>
#include <system_error>

#include "platform/afx/UiThread.h"
#include "platform/win/WaitableObject.h"
#include "platform/win/WinError.h"
#include "platform/win/WinFile.h"

// Runs a worker function on a std::thread and lets others wait for it through the object or its
// handle. Both ways go through ThreadHandleObject to this shared state, which lives as long as
// anyone still holds it. Start launches the thread, whose end is recorded under UiThread's control
// and is followed, where a user-interface thread exists, by a task there that may delete the
// object. The destructor first withdraws the owner pointer, so that this task never reaches a
// deleted object.
struct CWinThread::State {
    bool finished = false;  // guarded by the UiThread lock
    bool created = false;   // guarded by the UiThread lock
    DWORD exitCode = STILL_ACTIVE;
    CWinThread* owner = nullptr;
};

namespace {

// Shared by all threads that create workers; fetch_add gives each its own number, the first being
// 1000.
std::atomic<DWORD> g_nextThreadId{1000};

// What the thread's handle stands for in the platform layer's table. It holds
// the shared state, not the CWinThread, so a wait through the handle is safe
// even while the object deletes itself.
class ThreadHandleObject : public win::WaitableObject {
public:
    explicit ThreadHandleObject(std::shared_ptr<CWinThread::State> state)
        : WaitableObject(win::HandleKind::Thread), m_state(std::move(state))
    {
    }

    DWORD Wait(DWORD ms) override
    {
        UiThread& ui = UiThread::Get();
        // A local copy keeps the state alive for the whole wait.
        std::shared_ptr<CWinThread::State> state = m_state;
        bool created = false;
        ui.Read([&] { created = state->created; });
        if (!created) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;  // never created: it cannot end
        }
        // The user-interface thread must go on serving while it waits: a worker may need it to
        // carry out a window call before it can end.
        if (ui.IsUiThread())
            return ui.WaitServing([&] { return state->finished; }, ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        if (ms == INFINITE) {
            ui.WaitBlocked([&] { return state->finished; });
            return WAIT_OBJECT_0;
        }
        // The steady clock keeps the timeout right when the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // The end is tested before the deadline, so a wait of 0 milliseconds still reports a
            // thread that has already ended.
            bool finished = false;
            ui.Read([&] { finished = state->finished; });
            if (finished)
                return WAIT_OBJECT_0;
            if (std::chrono::steady_clock::now() >= deadline)
                return WAIT_TIMEOUT;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    DWORD ExitCode() override
    {
        DWORD code = STILL_ACTIVE;
        std::shared_ptr<CWinThread::State> state = m_state;
        // Both fields are read in one step, so the code is never taken from a thread that is still
        // ending. A thread that was never started also gives STILL_ACTIVE.
        UiThread::Get().Read([&] { code = state->finished ? state->exitCode : STILL_ACTIVE; });
        return code;
    }

private:
    std::shared_ptr<CWinThread::State> m_state;
};

}  // namespace

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param)
    : m_proc(proc), m_param(param), m_state(std::make_shared<State>())
{
    m_state->owner = this;
    // The handle gets the state only; a reference to this object would tie the handle to its
    // lifetime.
    m_hThread = win::RegisterHandle(std::make_shared<ThreadHandleObject>(m_state));
}

CWinThread::~CWinThread()
{
    std::shared_ptr<State> state = m_state;
    // Done first: a deletion task still in the queue then finds null and leaves the object alone.
    UiThread::Get().Read([&] { state->owner = nullptr; });
    if (m_thread.joinable()) {
        // A thread cannot join itself, so when the worker deletes its own object the thread is let
        // go instead.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else {
            // Wait comes before join because a bare join on the user-interface thread would block
            // the calls the worker carries over to it. After it, join has only the last steps of
            // the thread to wait for.
            Wait(INFINITE);
            m_thread.join();
        }
    }
    // The program may have closed the handle itself already; either way it ends here.
    (void)win::UnregisterHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT /*stackSize*/, void* /*security*/)
{
    // One object runs one thread: a second call fails while the first is held back or has not been
    // joined.
    if (m_thread.joinable() || m_suspended)
        return FALSE;
    m_nThreadID = g_nextThreadId.fetch_add(1);
    std::shared_ptr<State> state = m_state;
    // Set before the start, so that waits are accepted from here on, even for a thread that is
    // held back.
    UiThread::Get().Signal([&] { state->created = true; });
    if (flags & CREATE_SUSPENDED) {
        m_suspended = true;
        return TRUE;
    }
    Start();
    // Start reports a failure only by leaving m_thread empty, which is what is tested here.
    return m_thread.joinable() ? TRUE : FALSE;
}

DWORD CWinThread::ResumeThread()
{
    if (!m_suspended)
        return 0;
    // Cleared first, so a second call returns 0 and does not start the thread again.
    m_suspended = false;
    Start();
    return 1;
}

BOOL CWinThread::SetThreadPriority(int /*priority*/)
{
    return TRUE;
}

void CWinThread::Start()
{
    UiThread& ui = UiThread::Get();
    // Announced before the thread exists, so that even a very short worker cannot report its end
    // ahead of its start.
    ui.WorkerStarted();
    std::shared_ptr<State> state = m_state;
    AFX_THREADPROC proc = m_proc;
    LPVOID param = m_param;
    try {
        // Captures copies and not this, because the object may be gone before the function
        // returns.
        m_thread = std::thread([state, proc, param] {
            const UINT code = proc(param);
            UiThread& ui = UiThread::Get();
            ui.WorkerEnded([&] {
                state->finished = true;
                state->exitCode = code;
            });
            if (ui.HasUiThread()) {
                // The user-interface thread decides, so that clearing m_bAutoDelete right after
                // AfxBeginThread never races with the end of a short thread.
                ui.PostTask([state] {
                    CWinThread* owner = nullptr;
                    // Read again when the task runs, since the program may have deleted the object
                    // in the meantime.
                    UiThread::Get().Read([&] { owner = state->owner; });
                    if (owner && owner->m_bAutoDelete)
                        delete owner;
                });
            }
        });
    } catch (const std::system_error&) {
        // No thread came into being: the announced start is taken back, and the state is marked as
        // ended with code 0 so that no wait hangs.
        ui.WorkerEnded([&] { state->finished = true; state->exitCode = 0; });
    }
}

DWORD CWinThread::Wait(DWORD ms)
{
    // A temporary object over the same state gives the same answer as a wait on the handle.
    return ThreadHandleObject(m_state).Wait(ms);
}

BOOL CWinThread::GetExitCode(DWORD* code) const
{
    if (!code)
        return FALSE;
    *code = ThreadHandleObject(m_state).ExitCode();
    return TRUE;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD flags,
                           void* security)
{
    if (!proc)
        return nullptr;
    auto* thread = new CWinThread(proc, param);
    thread->SetThreadPriority(priority);
    if (!thread->CreateThread(flags, stackSize, security)) {
        // Nothing is running at this point, so the destructor has no thread to wait for.
        delete thread;
        return nullptr;
    }
    return thread;
}

