// The state of one window of the user-interface thread: the view the backends see, and what the class library keeps besides.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/afx/WindowObject.h"
#include "platform/ui/seam/UiWindow.h"
#include "platform/win/WinUserTypes.h"

class CFont;
struct WindowRecord;

// The behaviour of a window's class: what a message does that no object takes.
using ClassWindowProc = LRESULT (*)(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);

struct WindowRecord : UiWindow {
    ClassWindowProc classProc = nullptr;  // the behaviour of its class (set by whoever creates the window)
    WindowObject* wnd = nullptr;          // the object that receives the messages; null: its class's behaviour only
    std::unique_ptr<WindowObject> wrapper;  // the library's own object for a control no object is bound to
    bool needsPaint = false;
    bool needsErase = false;
    bool painting = false;                // its WM_ERASEBKGND / WM_PAINT runs: drawing goes to `paintOps`
    std::vector<DrawOp> paintOps;         // what the window's last painting drew (presented to the backend)
    HFONT hfont = nullptr;
    std::shared_ptr<CFont> ownFont;       // a dialog: the font its template names
    std::shared_ptr<CFont> fontWrapper;   // what GetFont hands out for `hfont`
    HICON bigIconHandle = nullptr;
    HICON smallIconHandle = nullptr;
    HANDLE image = nullptr;               // a static picture: the image handle set by STM_SETIMAGE
    bool boxEnded = false;                // a message box: a button ended it with `boxResult`
    int boxResult = 0;

    WindowRecord* Parent() const { return static_cast<WindowRecord*>(parent); }
    WindowRecord* Child(size_t i) const { return static_cast<WindowRecord*>(children[i]); }
    WindowRecord* FindChildRecord(int id) const { return static_cast<WindowRecord*>(FindChild(id)); }
    WindowRecord* DialogRecord() { return IsDialog() || !parent ? this : Parent(); }
};

// The window a handle names, or null when it names none (also for a destroyed window).
// User-interface thread only.
WindowRecord* LookupWindow(HWND window);
