// The end of an installation: the uninstall script closed and kept, or handed to the uninstaller for a rollback.
#pragma once

#include "platform/afx/CString.h"

// Extracts the package member "uninstall.exe" into the workspace, so that a
// rollback can run it; the driver calls it before it creates the uninstall
// script. 0, or -1 when the member cannot be extracted, with the extraction's
// failure left in the error record for the installation error box.
int ExtractUninstaller();

// Closes the uninstall script; with `rollback` non-zero, then runs the
// workspace's "uninstall.exe" with the command line "%s %s /f" (its path, the
// script path, unquoted) and waits for it without a time limit. Always 0; an
// uninstaller that is missing or cannot start makes the rollback a no-op.
// A finished installation's script loses its rollback notes; after a rollback,
// every file saved with SaveFileBeforeReplacing that the uninstaller did not
// put back itself is put back, and the copies are deleted.
int EndUninstallScript(int rollback);

// Copies the existing file `path` (contents, attributes and times) into the
// workspace before the copy phase replaces it; true with the copy's path in
// `saved`, false when no copy could be made (the file must not be replaced).
bool SaveFileBeforeReplacing(const char* path, CString& saved);
// Puts the copy of `path` back at once (a replacement that failed); true when
// the original is in place again.
bool PutBackSavedFile(const char* path);
