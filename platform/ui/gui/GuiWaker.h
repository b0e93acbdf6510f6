// Wakes the FLTK loop of the user-interface thread from any thread, with at most one awake call pending.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// FLTK keeps at most 1023 pending awake calls and refuses more (and its wake
// pipe could fill and block the caller), so workers never call Fl::awake for
// each message: the work waits in our own queue, and one awake call is
// outstanding at a time. The loop runs the queue on every pass, so a refused
// awake only delays the work to the next pass, and nothing is dropped.
class GuiWaker {
public:
    // Enables FLTK's thread support; call once on the user-interface thread before the loop runs.
    static void Init();

    // Any thread: makes the loop's current or next wait return.
    void Wake();
    // Any thread: queues `task` for the user-interface thread and wakes it.
    void Post(std::function<void()> task);
    // User-interface thread: runs every queued task; the number run.
    size_t RunPending();
    // How many awake calls FLTK accepted and refused (for tests and the benchmark).
    uint64_t AwakesSent() const { return m_sent.load(); }
    uint64_t AwakesRefused() const { return m_refused.load(); }

private:
    static void OnAwake(void* self);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    std::atomic<bool> m_pending{false};
    std::atomic<uint64_t> m_sent{0};
    std::atomic<uint64_t> m_refused{0};
};
