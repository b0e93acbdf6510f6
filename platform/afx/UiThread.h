// The user-interface thread: its windows, queue, timers, modal loops and the calls other threads carry over to it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/afx/UiBackendSlot.h"
#include "platform/afx/WindowRecord.h"
#include "platform/win/WinUserTypes.h"

class CDialog;

// There is one user-interface thread; every window lives on it. Another
// thread (a worker) never touches a window itself: its calls are carried to
// the user-interface thread, and the worker waits for them. Whenever the
// user-interface thread waits (a modal loop, a message box, a wait for a
// worker), it keeps serving those calls, so the two threads never wait for
// each other.
//
// The loop is ours: PumpOnce paints, serves carried calls, dispatches posted
// messages and due timers, and otherwise lets the backend pump once (take the
// user's next action, waiting at most until the next timer is due). Whatever
// another thread queues wakes the backend (UiBackend::Wake).
//
// Each modal dialog or message box stacks its own loop (PumpOnce until it
// ends); a dialog a worker runs modally is shown by the user-interface thread
// and answered from whatever loop runs there, while the worker waits for its end.
class UiThread {
public:
    static UiThread& Get();

    // Makes the calling thread the user-interface thread and `backend` the
    // one woken by other threads (done by InstallUiBackend; null: no backend
    // to wake, the thread stays the user-interface thread).
    void BecomeUiThread(UiBackend* backend);
    bool IsUiThread() const;
    bool HasUiThread() const { return m_hasUi.load(); }

    // Runs `call` on the user-interface thread and returns when it has run.
    // From another thread the caller waits (counted as blocked on the UI).
    // A thread inside a registry transaction (RegTransactionDepth) may
    // not carry a call: the user-interface thread could wait for the store's
    // lock it holds. That is a programming fault: it asserts, and in a build
    // without assertions the call does not run, Invoke returns false and the
    // last error is ERROR_POSSIBLE_DEADLOCK.
    bool Invoke(const std::function<void()>& call);
    // Queues a message for `window` (any thread); dispatched by a modal loop.
    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Queues `task` to run on the user-interface thread at its next loop step (any thread).
    void PostTask(std::function<void()> task);

    // One step of a modal loop: paint one window that waits for it, else a
    // user action that is due already, else serve carried calls, else dispatch
    // one posted message, else a due timer, else let the backend pump (waiting
    // at most until the next timer is due).
    void PumpOnce();
    // Serves every call other threads carried over; true when at least one ran.
    bool ServeCalls();
    UiActivity Activity();

    // Worker threads of AfxBeginThread (any thread).
    void WorkerStarted();
    void WorkerEnded(const std::function<void()>& markFinished);
    // A thread other than the user-interface thread waits until `done` holds;
    // meanwhile it counts as blocked. `done` is evaluated under the lock.
    void WaitBlocked(const std::function<bool()>& done);
    // The user-interface thread waits until `done` holds (evaluated under the
    // lock) or `ms` passed, serving carried calls and a worker's dialog meanwhile.
    // True when `done` holds.
    bool WaitServing(const std::function<bool()>& done, DWORD ms);
    // Runs `change` under the lock and wakes every waiter (a change other threads wait for).
    void Signal(const std::function<void()>& change);
    // Runs `read` under the lock; wakes nobody and counts as no event.
    void Read(const std::function<void()>& read);
    // True while the user-interface thread waits for a worker (WaitServing).
    bool InThreadWait() const { return m_threadWait > 0; }

    // The stack of running modal loops (user-interface thread only).
    struct Modal {
        HWND window;
        CDialog* dialog;   // null for a message box
        bool byWorker;
    };
    void PushModal(HWND window, CDialog* dialog, bool byWorker);
    void RemoveModal(HWND window);
    const std::vector<Modal>& ModalStack() const { return m_modal; }

    // The window table (user-interface thread only). A new window's messages
    // that no object takes go to `classProc`, the behaviour of its class.
    WindowRecord& CreateWindowRecord(ClassWindowProc classProc);
    WindowRecord* Lookup(HWND window);
    // Destroys the window and its children; their objects are detached first.
    void DestroyWindowRecord(WindowRecord* window);
    size_t WindowCount() const { return m_windows.size(); }
    HWND Focus() const { return m_focus; }
    // Moves the focus and tells the backend (false: `window` is not there).
    bool MoveFocus(HWND window);
    void SetFocusWindow(HWND window) { m_focus = window; }

    // Window timers (user-interface thread only), on the backend's clock.
    UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, void (*proc)(HWND, UINT, UINT_PTR, DWORD));
    bool KillTimer(HWND window, UINT_PTR id);
    bool HasTimers() const { return !m_timers.empty(); }
    // Due time of the earliest timer; UINT64_MAX when there is none.
    uint64_t NextTimerDue() const;
    // Delivers WM_TIMER of the earliest timer when it is due at `now`; false when none is due.
    bool FireNextTimer(uint64_t now);
    uint64_t DispatchSerial() const { return m_serial; }
    void NextDispatch() { ++m_serial; }

    // Paints one window that waits for painting; false when none waits.
    bool PaintPending();
    // Paints `window` now when it waits for painting (RDW_UPDATENOW, UpdateWindow).
    void PaintNow(WindowRecord& window);

    // Drops every window, timer and queued item (a backend is installed anew).
    void Reset();

private:
    UiThread() = default;
    bool DispatchPosted();
    // Wakes the waiters and the backend: something was queued or changed. `lock` holds m_mutex.
    void Notify(std::unique_lock<std::mutex>& lock);

    struct Call {
        const std::function<void()>* fn;
        bool done = false;
    };
    struct Posted {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::function<void()> task;  // set for PostTask
    };
    struct Timer {
        HWND window;
        UINT_PTR id;
        UINT elapse;
        uint64_t due;
        uint64_t order;
        void (*proc)(HWND, UINT, UINT_PTR, DWORD);
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_epoch = 0;                 // bumped by every change other threads make
    std::deque<Call*> m_calls;
    std::deque<Posted> m_posted;
    int m_workers = 0;                    // running worker threads
    // Threads waiting for the user-interface thread, each with the condition
    // that ends its wait; a waiter whose condition holds counts as running.
    std::vector<const std::function<bool()>*> m_waiters;
    std::atomic<bool> m_hasUi{false};
    std::thread::id m_uiThread;
    UiBackend* m_wake = nullptr;          // guarded by m_mutex
    int m_waking = 0;                     // Wake calls under way (guarded by m_mutex)

    std::vector<Modal> m_modal;
    std::unordered_map<HWND, std::unique_ptr<WindowRecord>> m_windows;
    uintptr_t m_nextHandle = 0x10000;
    HWND m_focus = nullptr;
    std::vector<Timer> m_timers;
    uint64_t m_timerOrder = 0;
    uint64_t m_serial = 0;
    int m_threadWait = 0;
};

// Delivers `message` to the window's object (or to the behaviour of its class).
LRESULT DispatchToWindow(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);
// Tells the backend that something visible of `window` changed, when its dialog is shown.
void NotifyWindowChanged(WindowRecord& window, WindowChange what);
// The backend in force; aborts with `what` when there is none.
UiBackend& RequireUiBackend(const char* what);

// Runs `f` on the user-interface thread (directly when called there) and returns its result.
template <class F>
auto RunOnUiThread(F&& f) -> decltype(f())
{
    UiThread& ui = UiThread::Get();
    if (ui.IsUiThread())
        return f();
    using R = decltype(f());
    // A refused call (see Invoke) gives the result type's zero.
    if constexpr (std::is_void_v<R>) {
        ui.Invoke([&] { f(); });
    } else {
        R result{};
        ui.Invoke([&] { result = f(); });
        return result;
    }
}

// Carries `action` to the user-interface thread and runs it on the record of the window
// `window` names, read there (the user-interface thread may change it meanwhile: a CWnd's
// m_hWnd when its window is destroyed). Returns what `action` returns, and `absent` when the
// handle names no window (any longer).
template <class Result, class Action>
Result WithWindowRecord(const HWND& window, Result absent, Action&& action)
{
    return RunOnUiThread([&]() -> Result {
        WindowRecord* record = LookupWindow(window);
        return record ? static_cast<Result>(action(*record)) : absent;
    });
}

// The same for an action without a result: nothing happens for a handle that names no window.
template <class Action>
void WithWindowRecord(const HWND& window, Action&& action)
{
    RunOnUiThread([&] {
        if (WindowRecord* record = LookupWindow(window))
            action(*record);
    });
}
