// The system's message box: a small modal window of its own, run by the user-interface thread's loop.
#pragma once

#include <string>

#include "platform/win/WinUserTypes.h"

// Shows the box (its text, caption, the buttons and icon `type` asks for)
// over `owner`, which is disabled meanwhile, and runs a modal loop until a
// button ends it; the loop keeps serving what workers carry over. Returns
// the button's id. User-interface thread only; `byWorker` tells the dialog
// manager that a worker waits for the answer.
int RunMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type, bool byWorker);
