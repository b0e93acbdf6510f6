// The user-interface thread: window table, modal loop steps, timers and the calls carried over from workers.
#include "platform/afx/UiThread.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "platform/afx/AfxVerify.h"
#include "platform/win/WinError.h"
#include "platform/win/WinReg.h"

UiThread& UiThread::Get()
{
    static UiThread instance;
    return instance;
}

void UiThread::BecomeUiThread(UiBackend* backend)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = backend;
    // Without a backend the thread stays the user-interface thread, so that
    // what runs after the backend is gone (destructors, a late box) still runs here.
    if (!backend)
        return;
    m_uiThread = std::this_thread::get_id();
    m_hasUi.store(true);
}

bool UiThread::IsUiThread() const
{
    return m_hasUi.load() && std::this_thread::get_id() == m_uiThread;
}

void UiThread::Notify(std::unique_lock<std::mutex>& lock)
{
    ++m_epoch;
    m_changed.notify_all();
    UiBackend* backend = m_wake;
    if (!backend)
        return;
    // The backend is woken outside the lock, so that its Wake may take locks
    // of its own that it also holds while it asks the host; Reset waits for
    // wakes under way before the backend goes.
    ++m_waking;
    lock.unlock();
    backend->Wake();
    lock.lock();
    if (--m_waking == 0)
        m_changed.notify_all();
}

bool UiThread::Invoke(const std::function<void()>& call)
{
    if (IsUiThread()) {
        call();
        return true;
    }
    AFX_VERIFY(HasUiThread(), "a worker calls into the user interface, but there is no user-interface thread");
    // The user-interface thread may be about to read the registry: it would
    // wait for this thread's transaction while this thread waits for it.
    if (RegTransactionDepth() > 0) {
        assert(!"a call carried to the user-interface thread inside a registry transaction");
        SetLastError(ERROR_POSSIBLE_DEADLOCK);
        return false;
    }
    Call item{&call};
    const std::function<bool()> done = [&] { return item.done; };
    std::unique_lock<std::mutex> lock(m_mutex);
    m_calls.push_back(&item);
    m_waiters.push_back(&done);
    Notify(lock);
    m_changed.wait(lock, done);
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &done));
    return true;
}

void UiThread::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_posted.push_back(Posted{window, message, wParam, lParam, {}});
    Notify(lock);
}

void UiThread::PostTask(std::function<void()> task)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_posted.push_back(Posted{nullptr, 0, 0, 0, std::move(task)});
    Notify(lock);
}

bool UiThread::ServeCalls()
{
    assert(IsUiThread());
    bool any = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_calls.empty()) {
        Call* call = m_calls.front();
        m_calls.pop_front();
        lock.unlock();
        ++m_serial;
        (*call->fn)();
        lock.lock();
        call->done = true;
        m_changed.notify_all();
        any = true;
    }
    return any;
}

bool UiThread::DispatchPosted()
{
    Posted item;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_posted.empty())
            return false;
        item = std::move(m_posted.front());
        m_posted.pop_front();
    }
    ++m_serial;
    if (item.task) {
        item.task();
        return true;
    }
    // A message for a window that is gone by now is dropped, as the system does.
    if (WindowRecord* window = Lookup(item.window))
        DispatchToWindow(*window, item.message, item.wParam, item.lParam);
    return true;
}

void UiThread::PumpOnce()
{
    AFX_VERIFY(IsUiThread(), "a modal loop runs only on the user-interface thread");
    UiBackend& backend = RequireUiBackend("a modal loop runs without a user-interface backend");
    // Painting first: what a carried call or a message changed is shown before
    // the next one is served (and before the user acts on it).
    if (PaintPending() || backend.Pump(UiBackend::kNoWait) || ServeCalls() || DispatchPosted() ||
        FireNextTimer(backend.Clock()))
        return;
    backend.Pump(NextTimerDue() == UINT64_MAX ? UiBackend::kForever : NextTimerDue());
}

UiActivity UiThread::Activity()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    UiActivity activity;
    activity.queued = !m_calls.empty() || !m_posted.empty();
    int blocked = 0;
    for (const std::function<bool()>* done : m_waiters) {
        if (!(*done)())
            ++blocked;
    }
    activity.freeWorkers = m_workers - blocked;
    activity.threadWait = m_threadWait > 0;
    return activity;
}

void UiThread::WorkerStarted()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_workers;
    Notify(lock);
}

void UiThread::WorkerEnded(const std::function<void()>& markFinished)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    markFinished();
    --m_workers;
    Notify(lock);
}

void UiThread::WaitBlocked(const std::function<bool()>& done)
{
    assert(!IsUiThread());
    std::unique_lock<std::mutex> lock(m_mutex);
    if (done())
        return;
    m_waiters.push_back(&done);
    Notify(lock);
    m_changed.wait(lock, done);
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &done));
}

bool UiThread::WaitServing(const std::function<bool()>& done, DWORD ms)
{
    assert(IsUiThread());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ++m_threadWait;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_threadWait};
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (done())
                return true;
            if (m_calls.empty() && ms != INFINITE) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return false;
                const uint64_t epoch = m_epoch;
                m_changed.wait_until(lock, deadline, [&] { return m_epoch != epoch || !m_calls.empty(); });
                continue;
            }
        }
        if (ServeCalls() || PaintPending())
            continue;
        // Waiting without end: the backend pumps, so that the user can answer
        // a dialog a worker shows (the dialog manager takes input only for
        // those now); it returns when a worker wakes it.
        RequireUiBackend("a wait without a user-interface backend").Pump(UiBackend::kForever);
    }
}

void UiThread::Signal(const std::function<void()>& change)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    change();
    Notify(lock);
}

void UiThread::Read(const std::function<void()>& read)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    read();
}

void UiThread::PushModal(HWND window, CDialog* dialog, bool byWorker)
{
    m_modal.push_back(Modal{window, dialog, byWorker});
}

void UiThread::RemoveModal(HWND window)
{
    auto it = std::find_if(m_modal.begin(), m_modal.end(), [&](const Modal& m) { return m.window == window; });
    assert(it != m_modal.end() && "a window leaves the modal stack it is not on");
    if (it != m_modal.end())
        m_modal.erase(it);
}

WindowRecord& UiThread::CreateWindowRecord(ClassWindowProc classProc)
{
    AFX_VERIFY(IsUiThread(), "windows are created on the user-interface thread only");
    auto record = std::make_unique<WindowRecord>();
    record->classProc = classProc;
    record->handle = reinterpret_cast<HWND>(m_nextHandle);
    m_nextHandle += 4;
    WindowRecord& ref = *record;
    m_windows.emplace(ref.handle, std::move(record));
    return ref;
}

WindowRecord* UiThread::Lookup(HWND window)
{
    assert(IsUiThread() || !HasUiThread());
    if (!window)
        return nullptr;
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.get();
}

void UiThread::DestroyWindowRecord(WindowRecord* window)
{
    if (!window)
        return;
    // A control that goes while its dialog is shown is a change the backend
    // must see; a whole dialog was reported as it ended (its controls go with it).
    // A dialog destroyed while it is shown (not by the end of its modal loop) too.
    if (window->IsDialog() ? window->shown : (window->parent && window->parent->shown)) {
        if (UiBackend* backend = CurrentUiBackend())
            backend->WindowDestroyed(*window, 0);
        window->shown = false;
    }
    for (UiWindow* child : std::vector<UiWindow*>(window->children)) {
        // Detached first, so that the children of a dialog that goes are not reported one by one.
        child->parent = nullptr;
        DestroyWindowRecord(static_cast<WindowRecord*>(child));
    }
    if (window->wnd)
        window->wnd->WindowGone();
    if (window->wrapper)
        window->wrapper->WindowGone();
    if (window->parent && !window->IsDialog()) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    // Dialogs this one owns lose their owner.
    for (auto& [handle, record] : m_windows) {
        if (record->parent == window)
            record->parent = nullptr;
    }
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [&](const Timer& t) { return t.window == window->handle; }),
                   m_timers.end());
    if (m_focus == window->handle)
        m_focus = nullptr;
    m_windows.erase(window->handle);
}

bool UiThread::MoveFocus(HWND window)
{
    WindowRecord* record = Lookup(window);
    if (!record)
        return false;
    if (m_focus != window) {
        m_focus = window;
        NotifyWindowChanged(*record, WindowChange::Focus);
    }
    return true;
}

UINT_PTR UiThread::SetTimer(HWND window, UINT_PTR id, UINT elapse, void (*proc)(HWND, UINT, UINT_PTR, DWORD))
{
    UiBackend& backend = RequireUiBackend("a timer without a user-interface backend");
    // The system makes a period of less than 10 ms 10 ms; a simulated clock keeps the period asked for,
    // so that the order of timers of different periods stays right.
    const uint64_t due = backend.Clock() + (elapse == 0 ? 1 : elapse);
    for (Timer& t : m_timers) {
        if (t.window == window && t.id == id) {
            t.elapse = elapse;
            t.due = due;
            t.proc = proc;
            return id;
        }
    }
    m_timers.push_back(Timer{window, id, elapse, due, m_timerOrder++, proc});
    return id;
}

bool UiThread::KillTimer(HWND window, UINT_PTR id)
{
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

uint64_t UiThread::NextTimerDue() const
{
    uint64_t due = UINT64_MAX;
    for (const Timer& t : m_timers)
        due = std::min(due, t.due);
    return due;
}

bool UiThread::FireNextTimer(uint64_t now)
{
    const Timer* next = nullptr;
    for (const Timer& t : m_timers) {
        if (t.due <= now && (!next || t.due < next->due || (t.due == next->due && t.order < next->order)))
            next = &t;
    }
    if (!next)
        return false;
    Timer& timer = const_cast<Timer&>(*next);
    // Rescheduled before the handler runs: a handler that runs a nested loop
    // (or kills the timer) sees the timer's next tick, not this one again.
    timer.due = std::max(timer.due + (timer.elapse == 0 ? 1 : timer.elapse), now + 1);
    const HWND window = timer.window;
    const UINT_PTR id = timer.id;
    auto proc = timer.proc;
    ++m_serial;
    if (WindowRecord* record = Lookup(window)) {
        if (UiBackend* backend = CurrentUiBackend())
            backend->TimerDue(*record, id, now);
        if (proc)
            proc(window, WM_TIMER, id, static_cast<DWORD>(now));
        else if ((record = Lookup(window)))
            DispatchToWindow(*record, WM_TIMER, id, 0);
    }
    return true;
}

bool UiThread::PaintPending()
{
    for (const Modal& modal : m_modal) {
        WindowRecord* record = Lookup(modal.window);
        if (!record)
            continue;
        if (record->needsPaint && record->shown) {
            PaintNow(*record);
            return true;
        }
        for (UiWindow* c : record->children) {
            WindowRecord* child = static_cast<WindowRecord*>(c);
            if (child->needsPaint && child->visible && child->wnd) {
                PaintNow(*child);
                return true;
            }
            child->needsPaint = false;
        }
    }
    return false;
}

void UiThread::PaintNow(WindowRecord& window)
{
    if (!window.needsPaint)
        return;
    const HWND handle = window.handle;
    // A new painting replaces what the window showed.
    window.paintOps.clear();
    window.painting = true;
    if (window.needsErase && window.wnd) {
        window.needsErase = false;
        window.wnd->EraseBackground();
    }
    // The erase handler may have destroyed the window.
    WindowRecord* record = Lookup(handle);
    if (!record)
        return;
    record->needsErase = false;
    DispatchToWindow(*record, WM_PAINT, 0, 0);
    if ((record = Lookup(handle))) {
        record->needsPaint = false;  // BeginPaint validates; a handler without one too
        record->painting = false;
        if (UiBackend* backend = CurrentUiBackend())
            backend->Present(*record, record->paintOps, 0);
    }
}

void UiThread::Reset()
{
    AFX_VERIFY(m_modal.empty(), "a backend is replaced while a modal loop runs");
    // Workers that are ending get a moment (their calls served), so that the
    // deletions they leave to this thread still run; then the deferred tasks run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_workers == 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            const uint64_t epoch = m_epoch;
            m_changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return m_epoch != epoch; });
        }
        if (IsUiThread())
            ServeCalls();
    }
    std::deque<Posted> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pending.swap(m_posted);
    }
    for (Posted& item : pending) {
        if (item.task)
            item.task();
    }
    for (auto& [handle, record] : m_windows) {
        if (record->wnd)
            record->wnd->WindowGone();
        if (record->wrapper)
            record->wrapper->WindowGone();
    }
    m_windows.clear();
    m_timers.clear();
    m_focus = nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake = nullptr;
    m_changed.wait(lock, [&] { return m_waking == 0; });
}

WindowRecord* LookupWindow(HWND window)
{
    return UiThread::Get().Lookup(window);
}

LRESULT DispatchToWindow(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window.wnd)
        return window.wnd->ReceiveMessage(message, wParam, lParam);
    return window.classProc ? window.classProc(window, message, wParam, lParam) : 0;
}

void NotifyWindowChanged(WindowRecord& window, WindowChange what)
{
    const UiWindow* dialog = window.Dialog();
    if (!dialog->shown)
        return;
    if (UiBackend* backend = CurrentUiBackend())
        backend->WindowChanged(window, what);
}

UiBackend& RequireUiBackend(const char* what)
{
    UiBackend* backend = CurrentUiBackend();
    AFX_VERIFY(backend, what);
    return *backend;
}
