// Internal to the platform layer: parsed Windows paths and the process's current drive and directories.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinTypes.h"

namespace win::detail {

// A full Windows path: a drive (0 is A:) and its components below the drive's
// root, with "." and ".." already resolved.
struct WinPath {
    int drive = 2;
    std::vector<std::string> parts;

    // "C:\" for the root, else "C:\a\b".
    std::string Text() const;
};

// Parses a Windows path (absolute, drive-relative or relative; either
// separator) against the current directories. Checks the length and the
// characters Windows forbids in names.
bool ParseWindowsPath(std::string_view windowsPath, WinPath& path, DWORD& error);
// The host path of a parsed path; existing components are found without regard to case.
bool HostPathOf(const WinPath& path, std::string& hostPath, DWORD& error);
// The host directory of a drive, false when the drive is not mapped.
bool DriveHostRoot(int drive, std::string& hostRoot);

// Whether the layer may create, write, rename or delete the entry at `hostPath` (see AllowHostChanges).
bool MayChange(const std::string& hostPath);

// The current drive (0 is A:) and the current directory of a drive.
int CurrentDrive();
WinPath CurrentDirectoryOf(int drive);
// Makes `path` the current directory of its drive and its drive the current one.
void SetCurrentDirectoryPath(const WinPath& path);
void SetCurrentDrive(int drive);
// Whether `path` is the current directory of the current drive (which Windows keeps open).
bool IsCurrentDirectory(const WinPath& path);

// Guards the host environment (getenv, setenv, tzset) within the layer.
std::mutex& EnvironmentMutex();

// Windows-1252 letters compared without regard to case.
bool EqualNoCase(std::string_view a, std::string_view b);
unsigned char UpperAnsi(unsigned char c);

}  // namespace win::detail
