// The user-interface thread: its windows, timers, modal loops and the calls other threads carry over to it.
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

#include "platform/afx/WinUser.h"
#include "platform/afx/WindowRecord.h"
#include "platform/ui/UiBackend.h"

class CDialog;

// There is one user-interface thread; every window lives on it. Another
// thread (a worker) never touches a window itself: its calls are carried to
// the user-interface thread, and the worker waits for them. Whenever the
// user-interface thread waits (a modal loop, a wait for a worker), it keeps
// serving those calls, so the two threads never wait for each other.
//
// Each modal dialog stacks its own loop (PumpOnce until the dialog ends); a
// dialog a worker runs modally is shown by the user-interface thread and
// answered from whatever loop runs there, while the worker waits for its end.
class UiThread {
public:
    static UiThread& Get();

    // Makes the calling thread the user-interface thread (done by InstallUiBackend).
    void BecomeUiThread();
    bool IsUiThread() const;
    bool HasUiThread() const { return m_hasUi.load(); }

    // Runs `call` on the user-interface thread and returns when it has run.
    // From another thread the caller waits (counted as blocked on the UI).
    void Invoke(const std::function<void()>& call);
    // Queues a message for `window` (any thread); dispatched by a modal loop.
    void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Queues `task` to run on the user-interface thread at its next loop step (any thread).
    void PostTask(std::function<void()> task);

    // One step of a modal loop: paint one window that waits for it, else a
    // user action that has become due (TakeInput), else serve carried calls,
    // else dispatch one posted message, else let the backend act (Idle).
    void PumpOnce(IdleKind kind);
    // Serves every call other threads carried over; true when at least one ran.
    bool ServeCalls();

    // What other threads have for the user-interface thread, seen at one moment.
    struct Activity {
        bool queued = false;   // carried calls or posted messages wait
        int freeWorkers = 0;   // workers that run and do not wait for the user-interface thread
        uint64_t epoch = 0;    // for WaitForEvent
    };
    Activity Poll();
    // Real-time wait of the user-interface thread until something is queued or
    // a worker changed its state since `epoch` (from Poll), at most `timeout`.
    // True when something happened.
    bool WaitForEvent(uint64_t epoch, std::chrono::milliseconds timeout);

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
    // Runs `change` under the lock and wakes every waiter.
    void Signal(const std::function<void()>& change);

    // The stack of running modal dialogs (user-interface thread only).
    void PushModal(CDialog* dialog);
    void RemoveModal(CDialog* dialog);
    CDialog* TopModal() const;
    const std::vector<CDialog*>& ModalStack() const { return m_modal; }

    // The window table (user-interface thread only).
    WindowRecord& CreateWindowRecord();
    WindowRecord* Lookup(HWND window);
    // Destroys the window and its children; their objects are detached first.
    void DestroyWindowRecord(WindowRecord* window);
    size_t WindowCount() const { return m_windows.size(); }
    HWND Focus() const { return m_focus; }
    void SetFocusWindow(HWND window) { m_focus = window; }

    // Window timers (user-interface thread only), on the backend's clock.
    UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, void (*proc)(HWND, UINT, UINT_PTR, DWORD));
    bool KillTimer(HWND window, UINT_PTR id);
    bool HasTimers() const { return !m_timers.empty(); }
    // Due time of the earliest timer; only valid when HasTimers().
    uint64_t NextTimerDue() const;
    // Delivers WM_TIMER of the earliest timer when it is due at `now`
    // (`before` is told which one first); false when none is due.
    bool FireNextTimer(uint64_t now, const std::function<void(HWND, UINT_PTR)>& before = {});
    // Counts the units of work of the user-interface thread (a carried call,
    // a posted message, a timer, a user action), so that a backend can tell
    // which changes belong to one of them.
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

    std::mutex m_mutex;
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

    std::vector<CDialog*> m_modal;
    std::unordered_map<HWND, std::unique_ptr<WindowRecord>> m_windows;
    uintptr_t m_nextHandle = 0x10000;
    HWND m_focus = nullptr;
    std::vector<Timer> m_timers;
    uint64_t m_timerOrder = 0;
    uint64_t m_serial = 0;
};

// Delivers `message` to the window's object (or to the built-in behaviour of its class).
LRESULT DispatchToWindow(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);
// The behaviour of the predefined classes and the default of every window.
LRESULT BuiltinWindowProc(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);
// Tells the backend that something visible of `window` changed, when its dialog is shown.
void NotifyWindowChanged(WindowRecord& window, WindowChange what);

// Runs `f` on the user-interface thread (directly when called there) and returns its result.
template <class F>
auto RunOnUiThread(F&& f) -> decltype(f())
{
    UiThread& ui = UiThread::Get();
    if (ui.IsUiThread())
        return f();
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        ui.Invoke([&] { f(); });
    } else {
        R result{};
        ui.Invoke([&] { result = f(); });
        return result;
    }
}
