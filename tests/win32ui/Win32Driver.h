// Test harness of the native backend: the backend installed under Wine and Xvfb, and a driver thread
// that gives real X input with xdotool while the user-interface thread runs a dialog's modal loop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Win32Probe.h"
#include "platform/afx/AfxWin.h"
#include "platform/afx/DialogManager.h"
#include "platform/afx/UiThread.h"
#include "platform/ui/win32/Win32Backend.h"

namespace wintest {

// The native backend installed for one test.
class NativeUi {
public:
    NativeUi()
    {
        std::string error;
        int exitCode = 0;
        std::unique_ptr<Win32Backend> backend = Win32Backend::Open(error, exitCode);
        if (!backend) {
            ADD_FAILURE() << error;
            return;
        }
        m_backend = backend.get();
        InstallUiBackend(std::move(backend));
    }
    ~NativeUi() { InstallUiBackend(nullptr); }
    NativeUi(const NativeUi&) = delete;
    NativeUi& operator=(const NativeUi&) = delete;
    Win32Backend& Backend() { return *m_backend; }
    bool Ok() const { return m_backend != nullptr; }

private:
    Win32Backend* m_backend = nullptr;
};

// From the driver thread: waits until the user-interface thread's queue is empty and the backend has
// handed every action to the dialog manager, several times in a row (the system reads the X events
// on that thread when it pumps).
inline void WaitInputDone(Win32Backend& backend)
{
    int quiet = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (quiet < 5 && std::chrono::steady_clock::now() < deadline) {
        const bool idle = RunOnUiThread([&] {
            if (DialogManager::Get().Modals().empty())
                return true;  // no loop reads the events any longer
            return probe::QueueEmpty() && backend.ActionsQueued() == 0;
        });
        quiet = idle ? quiet + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// From the driver thread: waits until `condition` (run on the user-interface thread) holds; false
// when it never does within a minute.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (RunOnUiThread([&] { return condition(); }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Sets the flag when the driver thread's function ends, on every way out.
struct DoneOnExit {
    std::atomic<bool>& flag;
    explicit DoneOnExit(std::atomic<bool>& f) : flag(f) {}
    ~DoneOnExit()
    {
        UiThread::Get().Signal([&] { flag = true; });
    }
};

// On the user-interface thread after the dialog ended: serves the driver's calls until it is done.
inline void ServeUntilDone(const std::atomic<bool>& done)
{
    UiThread::Get().WaitServing([&] { return done.load(); }, 60000);
}

// The top message box or dialog of the modal stack (user-interface thread).
inline const UiWindow* TopModal()
{
    const std::vector<UiModal> modals = DialogManager::Get().Modals();
    return modals.empty() ? nullptr : modals.back().window;
}

// Whether a key sent now reaches `dialog`: its window (a dialog) or the system's box (a box) is in front.
inline bool HasKeyboard(Win32Backend& backend, const UiWindow* dialog)
{
    if (!dialog || !dialog->shown)
        return false;
    if (dialog->kind == WindowKind::MsgBox)
        return probe::MessageBoxInFront();
    void* window = backend.NativeWindow(dialog->handle);
    return window && probe::IsForeground(window);
}

// The screen point at `dx`, `dy` from the top left of a control, the centre when negative (user-interface thread).
inline std::vector<std::string> ClickAt(Win32Backend& backend, HWND control, int dx = -1, int dy = -1)
{
    void* window = backend.NativeWindow(control);
    if (!window)
        return {};
    const probe::Box r = probe::WindowOnScreen(window);
    const int x = dx < 0 ? (r.left + r.right) / 2 : r.left + dx;
    const int y = dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy;
    return {"mousemove", std::to_string(x), std::to_string(y), "click", "1"};
}

// The pointer over the middle of a window (user-interface thread). Without a window manager the X
// server gives the keyboard to the window under the pointer, whatever the system made the foreground.
inline std::vector<std::string> MoveOver(Win32Backend& backend, HWND window)
{
    std::vector<std::string> args = ClickAt(backend, window);
    args.resize(std::min<size_t>(args.size(), 3));  // "mousemove X Y" without the click
    return args;
}

}  // namespace wintest
