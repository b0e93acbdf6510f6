// The uninstall script: its creation from "Uninstal.txt" and the four record writers.
#pragma once

#include <string>
#include <vector>

// Notes on what an item was before the run, written as comment lines right
// before its record (";rollback kept", ";rollback saved PATH", ";rollback
// count N" or "count none", and before every value record ";rollback value
// none" or "value TYPE HEX"). Only a rollback (veluninstall /f) reads them: it
// leaves a kept file, puts a saved one back, sets a raised use count back and
// puts an overwritten value back;
// the script of a finished installation keeps none of them.
using RollbackNotes = std::vector<std::string>;
constexpr const char* RollbackNotePrefix = ";rollback ";

// Creates the uninstall script named by the first line of the workspace file
// `uninstalTxtPath` (relative to DestDir) and writes its header; 0, or -1 when
// "Uninstal.txt" is missing or empty or the script or its directory cannot be
// made. An uninstall script that is still open from an earlier pass is closed
// first, so nothing of that pass reaches the new file.
int OpenUninstallScript(const char* uninstalTxtPath);
// The same for a second pass through the script's creation (Back from the user
// page): the new file also gets the records the open script holds, so that a
// rollback still undoes what the first pass installed.
int ReopenUninstallScript(const char* uninstalTxtPath);

// Each writer appends one record and flushes it, so that a setup killed at any
// moment leaves a script listing everything installed up to then.
// 0, or -1 when no uninstall script is open.

// Code 0: an installed file; the flag is reduced to its shared bit (bit 0).
int LogInstalledFile(const char* path, int flag);
int LogInstalledFile(const char* path, int flag, const RollbackNotes& notes);
// Code 1: a registry value written under a key; the flag as given.
int LogRegValue(const char* keyPath, const char* valueName, int flag);
int LogRegValue(const char* keyPath, const char* valueName, int flag, const RollbackNotes& notes);
// Code 6: a directory to remove when it is empty.
int LogDirectory(const char* path);
// Code 7: a registry key to remove when it is empty.
int LogRegKey(const char* keyPath);

// Takes the rollback notes out of the closed script of a finished installation;
// 0, or -1 when the script could not be read or written.
int RemoveRollbackNotes();

// A rollback note that belongs to no record ("made directory PATH", "made key
// KEY": what a line whose flag keeps it after a removal made), written and
// flushed at once; 0, or -1 when no script is open.
int LogRollbackNote(const std::string& note);
