// The copy worker: installs the files that the copy script lists, on the progress dialog's worker thread.
#pragma once

#include "platform/win/WinTypes.h"

// The thread function of the copy phase: `param` is the CProgressDlg. Reads
// CopyScriptPath line by line ("<flags><member>=<target>"): asks before
// replacing an existing file, extracts the member, registers components,
// raises shared counts and records each file in the uninstall script. Ends by
// setting the dialog's Outcome (0 done, 2 failed or aborted) and closing it,
// or stops without either when WorkerStop asks for it. Returns 0.
UINT CopyWorker(LPVOID param);
