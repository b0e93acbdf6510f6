// The temporary workspace directory into which package members are extracted, and small text helpers.
#pragma once

#include <cstdint>

// Creates a fresh "TAVO_<n>" directory under TEMP/TMP, C:\ or the current
// directory and sets WorkDir; 0, or -1 recorded in ErrorState (line 501 or 510).
[[nodiscard]] int32_t CreateWorkspace();
// Closes the program's streams and deletes the workspace's files and the
// directory itself; safe when there is no workspace.
void DeleteWorkspace();
// Deletes the workspace's files and the directory itself and touches nothing else (no stream is
// closed, the current directory stays): for a run that ends at once while other threads may still
// be using the program's streams.
void DiscardWorkspaceFiles();
// "%s\%s" of WorkDir and a member name, in a shared 260-byte buffer that each
// call overwrites. A result of more than 259 characters is refused: the buffer
// then holds the empty text and the last error is ERROR_FILENAME_EXCED_RANGE.
const char* WorkspaceFilePath(const char* name);

// Removes each occurrence of `c` in place; of two adjacent occurrences the second stays.
char* RemoveChar(char* text, char c);
// Replaces every `from` by `to` in place.
char* ReplaceChar(char* text, char from, char to);
