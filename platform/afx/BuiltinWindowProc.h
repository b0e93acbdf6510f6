// The window procedure of the predefined classes (dialog, button, edit, static, list box, progress bar) and the default of every window.
#pragma once

#include "platform/afx/WindowRecord.h"
#include "platform/win/WinUserTypes.h"

// The behaviour of the predefined classes and the default of every window.
LRESULT BuiltinWindowProc(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);
