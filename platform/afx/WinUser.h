// The free window, message-box and system-metric functions of the class library, built on its user-interface thread.
#pragma once

#include "platform/win/WinUserTypes.h"

int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);

// The free window functions; each works on the window the handle names and
// does nothing (0, FALSE) for a handle that names no window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows a message box owned by `owner` (may be null) and returns the id of the button pressed.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
