// Registry access by full path: make sure a key exists, write a value, raise a use count, read a value.
#pragma once

#include "platform/afx/CString.h"

// Each function splits `keyPath` with ParseRegistryPath (an invalid path is
// -1 without any registry access), works through a CRegistry object of its
// own on the local machine and shows nothing. Types are "STR" (REG_SZ) and
// "INT" (REG_DWORD, data converted like atoi), compared without regard to case.

// 0 when the key exists afterwards (every missing key on the path created); -1 otherwise.
int CreateRegKey(const char* keyPath);
// 0 when the key exists and the value was written, or when the type is
// neither "STR" nor "INT" (then nothing is written); -1 otherwise.
int WriteRegValue(const char* keyPath, const char* valueName, const char* data, const char* type);
// Raises the REG_DWORD use count `valueName` by one (a missing count becomes 1).
// The read and the write form one step against every other process of the
// machine, so that concurrent installations never lose a count.
// 0 when the key could be opened or created for writing; -1 otherwise.
int IncrementRegCounter(const char* keyPath, const char* valueName);
// 0 when the value was read into `data` ("INT" formatted "%d"), or when the
// type is neither "STR" nor "INT" (then `data` is left as it was); -1 otherwise
// (an "STR" read empties `data`, an "INT" read sets it to "0").
int ReadRegValue(const char* keyPath, const char* valueName, CString& data, const char* type);
