// The uninstall script: its creation from "Uninstal.txt" and the four record writers.
#pragma once

// Creates the uninstall script named by the first line of the workspace file
// `uninstalTxtPath` (relative to DestDir) and writes its header; 0, or -1 when
// "Uninstal.txt" is missing or empty or the script or its directory cannot be
// made. An uninstall script that is still open from an earlier pass is closed
// first, so nothing of that pass reaches the new file.
int OpenUninstallScript(const char* uninstalTxtPath);

// Each writer appends one record and flushes it, so that a setup killed at any
// moment leaves a script listing everything installed up to then.
// 0, or -1 when no uninstall script is open.

// Code 0: an installed file; the flag is reduced to its shared bit (bit 0).
int LogInstalledFile(const char* path, int flag);
// Code 1: a registry value written under a key; the flag as given.
int LogRegValue(const char* keyPath, const char* valueName, int flag);
// Code 6: a directory to remove when it is empty.
int LogDirectory(const char* path);
// Code 7: a registry key to remove when it is empty.
int LogRegKey(const char* keyPath);
