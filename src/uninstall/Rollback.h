// The end of an installation: the uninstall script closed and kept, or handed to the uninstaller for a rollback.
#pragma once

// Extracts the package member "uninstall.exe" into the workspace, so that a
// rollback can run it; the driver calls it before it creates the uninstall
// script. 0, or -1 when the member cannot be extracted, with the extraction's
// failure left in the error record for the installation error box.
int ExtractUninstaller();

// Closes the uninstall script; with `rollback` non-zero, then runs the
// workspace's "uninstall.exe" with the command line "%s %s /f" (its path, the
// script path, unquoted) and waits for it without a time limit. Always 0; an
// uninstaller that is missing or cannot start makes the rollback a no-op.
int EndUninstallScript(int rollback);
