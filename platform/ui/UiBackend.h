// The seam between the class library and a user-interface backend (gui, console, script), chosen once at start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/afx/WinUser.h"

struct WindowRecord;

// A font as the drawing code asks for it: height in pixels (character height).
struct FontSpec {
    std::string face;
    int height = 0;
    int weight = 0;
    bool italic = false;
};

struct PenSpec {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BrushSpec {
    bool hollow = false;
    COLORREF color = 0xFFFFFF;
};

// One drawing primitive in client coordinates of the window drawn on.
struct DrawOp {
    enum class Kind {
        Rectangle,  // `rect` outlined with `pen`, filled with `brush`
        Ellipse,    // the ellipse inside `rect`, pen and brush as for Rectangle
        Fill,       // `rect` filled with `color`, no outline
        Text,       // one line `text` at `origin`, clipped to `rect` unless DT_NOCLIP is in `format`
        Image,      // the bitmap or icon resource `imageId` at `origin`
    };
    Kind kind = Kind::Rectangle;
    RECT rect{};
    POINT origin{};
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
    COLORREF color = 0;
    int bkMode = 2;  // OPAQUE
    UINT format = 0;
    std::string text;  // Windows-1252
    int imageId = -1;
};

// What changed of a window, for WindowChanged.
enum class WindowChange {
    Text,
    Enabled,
    Visible,
    Focus,
    ListItems,
    ListSelection,
    Check,
    Progress,
    Image,
    Placement,
};

// Why the user-interface thread has nothing to do, for Idle.
enum class IdleKind {
    ModalLoop,   // a modal loop runs: answer, deliver a timer or wait for another thread
    ThreadWait,  // the thread waits for a worker: only answers to a worker's own dialog, or wait
};

class UiBackend {
public:
    virtual ~UiBackend() = default;
    // The backend's name as VELMORIX_UI gives it ("script", ...).
    virtual const char* Name() const = 0;
    // A dialog window and its controls now exist; WM_INITDIALOG comes next.
    virtual void DialogCreated(WindowRecord& dialog) = 0;
    // The dialog is shown to the user, with the state its OnInitDialog left.
    virtual void DialogShown(WindowRecord& dialog) = 0;
    // The dialog's modal loop ended with `result`; the window is destroyed next.
    virtual void DialogEnded(WindowRecord& dialog, INT_PTR result) = 0;
    // Something the user can see of `window` changed (only reported while its dialog is shown).
    virtual void WindowChanged(WindowRecord& window, WindowChange what) = 0;
    // Shows a message box modally and returns the id of the button pressed (IDOK ... IDNO).
    virtual int ShowMessageBox(WindowRecord* owner, const std::string& text, const std::string& caption,
                               UINT type) = 0;
    // Draws one primitive on `window`.
    virtual void Draw(WindowRecord& window, const DrawOp& op) = 0;
    // The extent of `text` in `font` (one line, no line breaks).
    virtual SIZE TextExtent(const FontSpec& font, const std::string& text) = 0;
    // The screen size in pixels.
    virtual SIZE ScreenSize() = 0;
    // The clock of window timers, in milliseconds; it never goes back.
    virtual uint64_t TimerClock() = 0;
    // Called at the start of every modal loop step: carries out a user action
    // that has become due (one that waited for an event); false when none is.
    virtual bool TakeInput() = 0;
    // Called when nothing is queued for the user-interface thread: carry out the
    // next user action, deliver the next due timer, or wait for another thread.
    // Returns having done at most one of these; never blocks for ever.
    virtual void Idle(IdleKind kind) = 0;
    // The program ends with `exitCode`; returns the exit code of the process
    // (the backend may replace it, for example when answers are left over).
    virtual int Finish(int exitCode) = 0;
};

// The backend in force, null before one is installed. User-interface thread only.
UiBackend* CurrentUiBackend();
// Installs `backend` (replacing and deleting any earlier one) and makes the
// calling thread the user-interface thread. Null removes the backend.
void InstallUiBackend(std::unique_ptr<UiBackend> backend);

// Chooses the backend from VELMORIX_UI ("gui", "console", "script:FILE";
// default gui when DISPLAY is set, else console). On failure returns null and
// sets `error` to a one-line message; `exitCode` is the code to end with.
std::unique_ptr<UiBackend> CreateUiBackendFromEnvironment(std::string& error, int& exitCode);
