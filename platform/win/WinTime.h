// Win32 time functions: file times (UTC and the host's local time) and calendar dates.
#pragma once

#include "platform/win/WinTypes.h"

// Each function that returns a BOOL sets the last error on failure (ERROR_INVALID_PARAMETER).
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* time);
void GetLocalTime(SYSTEMTIME* time);
// Only the tests call LocalFileTimeToFileTime, SystemTimeToFileTime and
// CompareFileTime: they make file times from dates and compare them.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
