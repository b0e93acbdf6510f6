// Reference counts of shared files in the system's shared-file table (SharedDLLs).
#pragma once

// The key below HKEY_LOCAL_MACHINE; each value is named by a file's full path
// and holds the number of installations that use the file (REG_DWORD).
constexpr const char* SharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Raises the count of the file `path` by one (a missing count becomes 1),
// counted under the file's full, normalised path (GetFullPathName),
// creating the key when it is missing. The read and the write are one step
// against every other installation counting on this machine, so no count is
// lost. 0 when the new count was handed to the registry; -1 when the key could
// not be reached. Shows nothing.
int IncrementSharedCount(const char* path);

// The same for a file that this installation finds at its place: a file there
// without a count belongs to an installer that kept no count, so the count
// becomes 2 (that owner and this installation), and no removal of this module
// takes the file from its owner.
int IncrementSharedCount(const char* path, bool fileExisted);
