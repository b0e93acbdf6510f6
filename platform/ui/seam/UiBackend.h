// The seam between the class library and a user-interface backend (gui, console, script), chosen once at start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/seam/UiDraw.h"
#include "platform/ui/seam/UiHost.h"
#include "platform/ui/seam/UiWindow.h"

// What changed of a window, for WindowChanged.
enum class WindowChange {
    Text,
    Enabled,    // also a dialog's owner while a modal child runs (disabled) and after it (enabled again)
    Visible,
    Focus,      // `window` got the focus (UiHost::Focus)
    Style,      // style bits other than WS_VISIBLE / WS_DISABLED / ES_READONLY
    ReadOnly,   // an edit's ES_READONLY
    ListItems,
    ListSelection,
    Check,
    Progress,
    Image,      // a static picture's image, a dialog's icons
    Placement,  // rect or maximized
    Font,
};

// The loop belongs to the class library: it owns the queue of the
// user-interface thread, the calls other threads carry over and the window
// timers. A backend shows windows and turns the user's actions into calls of
// the dialog manager (UiHost) from within Pump. Every member is called on the
// user-interface thread, except Wake.
class UiBackend {
public:
    // Pump's `until`: return at once / wait with no time limit.
    static constexpr uint64_t kNoWait = 0;
    static constexpr uint64_t kForever = UINT64_MAX;

    virtual ~UiBackend() = default;
    // The backend's name as VELMORIX_UI gives it ("script", "gui", "console").
    virtual const char* Name() const = 0;
    // Installed: the class library the backend talks to, until it is removed.
    virtual void Attach(UiHost& host) { m_host = &host; }

    // Metrics. A font's real line height and average character width; dialog
    // units are converted with the dialog font's metrics (x = MulDiv(x, averageWidth, 4),
    // y = MulDiv(y, height, 8)).
    virtual FontMetrics MeasureFont(const FontSpec& font) = 0;
    // The extent of `text` (Windows-1252, one line) in `font`.
    virtual vel::Size TextExtent(const FontSpec& font, const std::string& text) = 0;
    // The screen size in pixels.
    virtual vel::Size ScreenSize() = 0;
    // The colour of the system's own scheme for a COLOR_ index, where the backend draws with the
    // system's scheme; false leaves the class library's classic scheme.
    virtual bool SystemColor(int /*index*/, uint32_t& /*colour*/) { return false; }

    // A dialog or message box and its controls now exist (a dialog: WM_INITDIALOG comes next).
    virtual void WindowCreated(const UiWindow& dialog) = 0;
    // The dialog is shown to the user, with the state its OnInitDialog left (a message box: right after WindowCreated).
    virtual void WindowShown(const UiWindow& dialog) = 0;
    // Something the user can see of `window` changed (only while its dialog is shown).
    virtual void WindowChanged(const UiWindow& window, WindowChange what) = 0;
    // The dialog's modal loop ended with `result` (a box: the button); the dialog and its
    // controls are destroyed after the call. Also a single control of a shown dialog that
    // is destroyed (result 0; window.IsDialog() false): it leaves its dialog after the call.
    virtual void WindowDestroyed(const UiWindow& window, intptr_t result) = 0;
    // The window's painting: what its WM_ERASEBKGND and WM_PAINT drew, in
    // order; ops from `firstNew` on are new (drawn through a client device
    // context after the paint: they come on top). A backend keeps the list and
    // draws it whenever it paints the window; an empty list means nothing is drawn.
    virtual void Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t firstNew) = 0;
    // WM_TIMER `id` of `window` is delivered now (at Clock() `at`).
    virtual void TimerDue(const UiWindow& /*window*/, uintptr_t /*id*/, uint64_t /*at*/) {}

    // The clock of window timers, in milliseconds; it never goes back.
    virtual uint64_t Clock() = 0;
    // Pump once: take the user's next action (calling the dialog manager of
    // the host), waiting at most until Clock() reaches `until` (kNoWait: only
    // what is there already; kForever: no limit) or Wake is called.
    // True when it carried out a user action.
    virtual bool Pump(uint64_t until) = 0;
    // Any thread: something was queued for the user-interface thread (or a
    // worker changed its state); a Pump that waits returns soon.
    virtual void Wake() = 0;
    // Whether the status changes of a dialog of template `dialogId` must reach the backend one at
    // a time, each before its sender goes on: true for a backend that acts on them (an answer that
    // waits for a number of updates). Otherwise a worker may hand several over at once.
    virtual bool FollowsUpdates(int /*dialogId*/) const { return false; }
    // Whether the backend records every change of a window (a transcript): then changes handed
    // over together are still made one by one; one that only shows windows gets the latest.
    virtual bool RecordsUpdates() const { return false; }
    // The line that sums up the program's run (AfxSetRunSummary), just before Finish:
    // kept by a backend that records the run; one that shows windows shows nothing.
    virtual void Summary(const std::string& /*summary*/) {}
    // Whether the file descriptor `fd` (standard output, say) writes to the terminal the backend
    // has taken for its screen: what the program prints there would run across its windows, so it
    // waits until the backend is gone.
    virtual bool HoldsTerminalOf(int /*fd*/) const { return false; }
    // The program ends with `exitCode`; returns the exit code of the process
    // (the backend may replace it, for example when answers are left over).
    virtual int Finish(int exitCode) { return exitCode; }

protected:
    UiHost& Host() const { return *m_host; }

private:
    UiHost* m_host = nullptr;
};
