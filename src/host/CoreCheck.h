// The core product the module needs ("Core.ver") and the module's own description ("Module.ver").
#pragma once

#include "platform/afx/CString.h"

// Reads "Core.ver" at `path`: line 1 "NONE" (any case) makes the core optional,
// line 2 is the core's release key, line 3 the lowest accepted version (three
// integers; numbers the line does not reach count as 0). Looks the core up
// (FindCore), which sets DestDir to its directory when found, and composes
// DestRegPath and SharedRegPath. 1 to go on; 0 to stop, after the installation
// error box (file missing, empty, unreadable, a line beyond 254 characters,
// a required core without line 2 or without a number in line 3, a number
// beyond 32 bits), message 21 (core required and not found) or message 22
// (core older than required).
[[nodiscard]] int CheckCore(const char* path);
// Looks up the core registered for `release` and AcadRegisterId: its
// "VelmorixLocation" into `coreDir` (emptied when missing) and its "Version"
// scanned as three integers. 0 when found (then DestRegPath and SharedRegPath
// are composed); -1 when the key, either value or any number of the version
// is missing, or a number does not fit 32 bits.
[[nodiscard]] int FindCore(const char* release, CString& coreDir, int& major, int& minor, int& releaseNumber);
// DestRegPath and SharedRegPath from AcadRelease and AcadRegisterId.
void SetCoreRegPaths();
// Reads "Module.ver" at `path`: comments (empty lines, lines beginning with
// ";") are skipped; the data lines give ModuleName, ModuleVersion, the module's
// registry path (ModuleRegPath and ModuleSharedRegPath, with $(DEST_REG) as
// DestRegPath and SharedRegPath) and the paths of replaced modules
// (ReplacedModuleRegPaths). 1 on success; 0 after the installation error box
// (file missing or unreadable, fewer than three data lines, a line beyond 511 characters).
[[nodiscard]] int ReadModuleVer(const char* path);
