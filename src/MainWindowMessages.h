// Message boxes owned by the main background window, with texts from the resource library in force.
#pragma once

#include "platform/afx/CString.h"
#include "platform/win/WinTypes.h"

// Shows `text` with the caption string `captionId` and `flags`, owned by the
// application's main window (no owner when there is none); returns the button.
int ShowMainWindowMessage(const char* text, UINT captionId, UINT flags);
// An error box: caption string 8 ("Fehler"), the error icon, OK.
void ShowMainWindowError(const char* text);
// String `id` of the resource library in force, formatted printf-style with the arguments.
CString FormatResourceString(UINT id, ...);
