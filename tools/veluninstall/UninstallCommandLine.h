// The uninstaller's command line: the script path and the switch, told apart in the exact Windows command line.
#pragma once

#include <string>

enum class UninstallMode {
    User,      // no switch: a user's removal, with one question and a progress line per item
    Rollback,  // "/f": the setup rolls back; silent; the script and empty directories above it go too
    Replace,   // "/a": a newer installation removes this one; silent
};

struct UninstallCommandLine {
    std::string scriptPath;  // Windows path, Windows-1252
    UninstallMode mode = UninstallMode::User;
};

// Parses the exact command line (GetCommandLine). The setup passes the paths
// unquoted, blanks and all ("%s %s /f"), so the line is read like this:
//   1. The program's own part: a first token in double quotes; else the
//      shortest blank-ended prefix that names this very program file (with or
//      without ".exe" added, as CreateProcess found it); else the first
//      blank-separated token.
//   2. The switch: the last blank-separated word of the rest when it is "/f"
//      or "/a" (either case). A file name cannot contain "/", so a script path
//      never ends in such a word. Any other last word beginning with "/" is
//      refused as an unknown switch.
//   3. The script path: everything between, without the blanks around it and
//      without double quotes around it (a registered command may quote it).
// False with `error` set for a line without a script path or with an unknown switch.
bool ParseUninstallCommandLine(const std::string& commandLine, UninstallCommandLine& parsed, std::string& error);
