// The directory phase: creates the directories that "Dirs.scr" lists below the destination.
#pragma once

// Reads the directory script at `scriptPath` (a workspace path, text mode,
// lines of at most 511 characters): every line that is not empty and not a
// ";" comment is a flag character and a directory relative to DestDir, which
// is created with its missing parents. Flag "0" records the directory in the
// uninstall script (code 6). Returns 0 when every line was handled, -1 after
// a failure that has been shown to the user (the installation error box when
// the script cannot be read, string 25 when a directory cannot be created).
// Runs on the user-interface thread.
int RunDirectoryScript(const char* scriptPath);
