// The simulated Windows machine: its root directory, drive mapping and conversions between Windows and host paths.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/WinTypes.h"

namespace win {

// The machine root: VELMORIX_MACHINE, else ~/.local/share/velmorix/machine.
// A copy: another thread may replace the root at any time.
std::string MachineRoot();
// Whether the machine root is a machine (velmachine init made it: it holds drive_c or a
// registry); false with `problem` in words ("ROOT: not a machine ...") for a file, a missing
// path or a directory that is no machine, where a program must neither look for nor make anything.
bool CheckMachineRoot(std::string& problem);

// Replaces the machine root for this process (tests and tools with --machine).
// Drive mappings are dropped and the current directories start afresh from
// the host's current directory.
void SetMachineRoot(const std::string& hostDirectory);

// Maps drive `letter` (A-Z, either case) to a host directory, replacing any
// earlier mapping of it (C: and Z: included); an empty directory removes the
// mapping, so that C: and Z: fall back to their defaults. False for a bad letter.
// Only the tests map drives so far (a second drive for paths across drives).
bool MapDrive(char letter, const std::string& hostDirectory);

// The machine changes only its own drives (C: and the mapped ones): the host's / behind an
// unmapped Z: may be read, so that a program started from outside the machine reads its own
// file, but every change there fails with ERROR_ACCESS_DENIED. A host tool that writes the
// host files it is given (velpack) allows changes everywhere for its process.
void AllowHostChanges(bool allowed);
// Whether a host path lies on one of the machine's own drives.
bool IsOnMachineDrive(std::string_view hostPath);

// Maps a Windows path (absolute, drive-relative or relative to the current
// directory; either separator) to the host path, resolving existing
// components without regard to case. Fails with ERROR_FILENAME_EXCED_RANGE for
// a path of more than 259 characters, ERROR_INVALID_DRIVE for a drive that is
// not mapped, ERROR_INVALID_NAME for characters Windows forbids.
bool HostPathFromWindows(std::string_view windowsPath, std::string& hostPath, DWORD& error);
// The Windows path of a host path: C:\... below <root>/drive_c, else Z:\....
std::string WindowsPathFromHost(std::string_view hostPath);

// The command line as GetCommandLine gives it: the program path as a Windows
// path (quoted when it has blanks) followed by the arguments; in a program
// started by CreateProcess, the exact line its parent passed. Set once by main.
void SetCommandLineFromArgs(int argc, char** argv);
void SetCommandLine(std::string_view commandLine);

// The environment variables by which CreateProcess hands its child the exact
// Windows command line, and the host path of the program it is meant for: a
// child takes the line only when it is that program, so that a program that
// inherits the variables from its parent without being started by
// CreateProcess does not take its parent's line.
constexpr const char* CommandLineVariable = "VELMORIX_COMMAND_LINE";
constexpr const char* CommandLineProgramVariable = "VELMORIX_COMMAND_LINE_PROGRAM";

}  // namespace win

LPSTR GetCommandLine();
