// The running program's own file: recognised by the file system's identity of it, and removed although it runs.
#pragma once

#include <string>

namespace win {

// Whether the file behind a Windows path is the running program's own file (the same file,
// not merely the same name: links and other spellings of the path count).
bool IsRunningProgramFile(const std::string& windowsPath);

// Removes the running program's own file from its place. Where the system keeps a running
// program's file open (Windows) the file is moved into the directory for temporary files
// and deleted when the system next starts; elsewhere it is deleted. Sets the last error and
// returns false when it stays where it is.
bool RemoveRunningProgramFile(const std::string& windowsPath);

}  // namespace win
