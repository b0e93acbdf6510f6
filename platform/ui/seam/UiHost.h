// What the class library offers a backend: the open windows to look at, and the dialog manager for the user's input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/seam/UiWindow.h"

// Keys the dialog manager understands (a backend maps its own key events to these).
enum class UiKey {
    Tab,     // next control with WS_TABSTOP in template order (Shift: previous)
    Enter,   // the focused push button, else the default button
    Escape,  // the Cancel command (IDCANCEL); nothing (Disabled) while the Cancel button is disabled
    Space,   // presses the focused button
    Up, Down, Left, Right,  // previous / next control within the focused control's group
};

enum class UiShift { No, Yes };

// Why the dialog manager did not carry out a user action. A backend that
// draws the windows itself can ignore it (the user clicked something dead);
// the scripted backend reports it, because the answer file asked for it.
enum class UiInput {
    Done,          // carried out
    NoWindow,      // the handle names no window (any longer)
    NotUsable,     // the window's dialog does not take input now (a modal child runs, not shown yet, a thread wait)
    Disabled,      // the control is disabled
    Hidden,        // the control is not visible
    ReadOnly,      // typing into a read-only edit
    WrongKind,     // the action does not fit the control (typing into a button ...)
    NoEntry,       // a list entry that does not exist
    Ignored,       // a key or mnemonic that does nothing here
};

// One entry of the stack of modal loops, bottom first.
struct UiModal {
    const UiWindow* window = nullptr;  // a dialog or a message box
    bool runByWorker = false;          // run modally for a worker thread (shown by the user-interface thread)
    bool usable = false;               // takes the user's input now
};

// What other threads have for the user-interface thread, seen at one moment.
struct UiActivity {
    bool queued = false;      // carried calls or posted messages wait
    int freeWorkers = 0;      // worker threads that run and do not wait for the user-interface thread
    bool threadWait = false;  // the user-interface thread waits for a worker: only a worker's dialog takes input
};

// Implemented by the class library. User-interface thread only, from within
// UiBackend::Pump (the input calls) or any notification (the look-ups).
// Every input call is one unit of work of the user-interface thread: it runs
// the program's handlers before it returns, and the windows may be gone after it.
class UiHost {
public:
    virtual ~UiHost() = default;

    // Look-ups.
    virtual const UiWindow* Find(vel::WindowHandle window) const = 0;
    virtual std::vector<UiModal> Modals() const = 0;
    virtual vel::WindowHandle Focus() const = 0;
    virtual UiActivity Activity() const = 0;
    // Counts the units of work of the user-interface thread (a carried call, a
    // posted message, a timer, a user action), so that a backend can tell
    // which changes belong to one of them.
    virtual uint64_t DispatchSerial() const = 0;
    // The bytes of bitmap resource `id` (a DIB: header, colour table, pixels) from the
    // resource module in force, else from the program's own; false when neither has it.
    // `module` names the module they came from (a language library may bring its own
    // picture under the same id), for a backend's cache.
    virtual bool BitmapBits(int id, std::vector<uint8_t>& dib, uintptr_t& module) const = 0;

    // The dialog manager: the user's actions on a control or dialog.
    // A click on a button (auto check boxes and radio buttons change their check; BN_CLICKED).
    virtual UiInput Click(vel::WindowHandle control) = 0;
    // A click that leaves an automatic check box or radio button at `state` (BN_CLICKED even for other buttons).
    virtual UiInput SetCheck(vel::WindowHandle button, int state) = 0;
    // The user types so that the edit holds `text` (cut at its length limit); EN_CHANGE.
    virtual UiInput Type(vel::WindowHandle edit, const std::string& text) = 0;
    // Selects entry `index` of a list box (LBN_SELCHANGE with LBS_NOTIFY); a double click also sends LBN_DBLCLK.
    virtual UiInput Select(vel::WindowHandle list, int index, bool doubleClick) = 0;
    virtual UiInput SetFocus(vel::WindowHandle control) = 0;
    // A key pressed in dialog `dialog`.
    virtual UiInput Key(vel::WindowHandle dialog, UiKey key, UiShift shift = UiShift::No) = 0;
    // Alt + `letter`: the control whose text has "&letter" (a label passes it to the next control).
    virtual UiInput Mnemonic(vel::WindowHandle dialog, char letter) = 0;
    // The close box: WM_CLOSE (a dialog turns it into IDCANCEL).
    virtual UiInput Close(vel::WindowHandle dialog) = 0;
};

const char* UiInputName(UiInput result);
