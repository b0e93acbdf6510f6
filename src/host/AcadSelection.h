// The choice of the host product the module is installed for: by "/t=", alone, or on the selection page.
#pragma once

#include "platform/afx/CString.h"

// Reads the release from the first line of "Acad.ver" at `path` (AcadRelease)
// and settles the host product: the one "/t=" named (TargetAcadId), else the
// release's current product when at most one qualifies, else the user's choice
// on CAcadSelectDlg. Sets AcadRegPath, AcadRegisterId and AcadDir.
// 0 settled; 1 the page ended with neither OK nor a cancel (the driver goes
// back a page); -35 the user cancelled; -1 failed, a message has been shown
// (the installation error box for a missing, empty, unreadable "Acad.ver" or a
// first line of more than 254 characters; message 24; the not-found message of "/t=").
[[nodiscard]] int ChooseAcad(const char* path);
// Runs the selection page for `release`: 0 with the outputs set when the user
// chose an entry, -35 when the user cancelled, 1 otherwise (outputs untouched).
[[nodiscard]] int RunAcadSelectDlg(const char* release, CString& regPath, CString& registerId, CString& location);
