// The registry value phase: the worker thread that writes the values "Reg.scr" lists.
#pragma once

#include "platform/win/WinTypes.h"

// The thread function of the registry value phase, run by CProgressDlg
// (`param` is the dialog); returns 0. It interprets the script at
// RegScriptPath (text mode, lines of at most 510 characters) of the form
// flag, key "=" name ";" data [";" type]: the key is taken up to the last "=",
// "#" in the name and the data stands for ";", and "$(DEST)", "$(DEST_REG)",
// "$(ACAD_REG)", "$(LNG)" and "$(TIME)" are expanded in key, name and data.
// Every value is written (creating its key), recorded in the uninstall script
// (code 1 with the line's flag) and, for a flag other than 0, its use count
// below the same key under SharedRegPath is raised. Comments, lines without
// "=" or without ";" after it are skipped. The worker sets the dialog's
// Outcome to 0 at the end of the script and to 2 after a failure it has
// shown (the installation error box, or string 15 for a value that cannot be
// written), then posts WM_CLOSE; a stop request (WorkerStop) ends it after
// the line in progress, leaving Outcome as it is.
UINT RegistryWorker(LPVOID param);
