// What the user-interface thread asks of the object bound to a window: the class library's windows implement it.
#pragma once

#include "platform/win/WinUserTypes.h"

// The window table, its loop and the message boxes sit below the window
// classes built on them: they reach the object bound to a window (and the
// library's own object for a control nobody bound) only through this, so that
// they depend on none of those classes.
class WindowObject {
public:
    virtual ~WindowObject() = default;

    // Takes a message dispatched to the object's window (its window procedure).
    virtual LRESULT ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Erases the window's background before it is painted: WM_ERASEBKGND with a
    // device context for its client area; returns what the handler returns.
    virtual LRESULT EraseBackground() = 0;
    // The object's window is destroyed (or the window table dropped): the object forgets its handle.
    virtual void WindowGone() = 0;
};
