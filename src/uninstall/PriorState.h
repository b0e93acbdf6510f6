// What an item was before this run: the checks that decide which directories and keys the run makes, and the notes a rollback reads.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/CString.h"

// Records (code 6) every directory of `path`, itself included, that does not
// exist yet, before the caller makes them: a run killed after making them has
// them recorded. The drive root is never recorded.
void LogNewDirectories(const char* path);
// The directories of `path`, itself included, that do not exist (the drive
// root aside), the outermost first: for a caller that makes them before the
// script exists to record them.
std::vector<CString> MissingDirectories(const char* path);
// Records (code 7) every key of the full registry path `keyPath`, itself
// included, that does not exist yet, before the caller makes them. The four
// roots and their direct subkeys are never recorded.
void LogNewRegKeys(const char* keyPath);
// Notes for a rollback alone ("made key KEY") every key of `keyPath` that
// does not exist yet: a key of a line whose flag keeps it after a removal.
void NoteNewRegKeys(const char* keyPath);
// The parent of a file path or key path (up to its last backslash), or "".
CString ParentPath(const char* path);

// True when the value exists (read through the registry directly, so no
// failure of this check reaches the error record).
bool RegValueExists(const char* keyPath, const char* valueName);
bool RegKeyExists(const char* keyPath);

// The note on a use count before this run raises it: "count none" when the
// value `name` under `keyPath` is missing, else "count N".
std::string CountNote(const char* keyPath, const char* name);

// The note on a value before this run writes it: "value none" when it is
// missing, else "value TYPE HEX" (its type as a number, its data as pairs of
// hex digits), so that a rollback puts back what the write replaced.
std::string ValueNote(const char* keyPath, const char* valueName);

// The full, normalised form of a file path, as GetFullPathName gives it (the
// path unchanged when it cannot be normalised): shared files are counted
// under this name, however a script spells the path.
CString NormalisedPath(const char* path);
