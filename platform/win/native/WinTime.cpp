// Native Win32: the time functions of kernel32.
#include "platform/win/WinTime.h"

#include "platform/win/native/System.h"

// Converts between UTC and local file times and between file times and calendar fields, reads the
// local clock and compares file times, handing each call straight to the system.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    return sys::FileTimeToLocalFileTime(utc, local);
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    return sys::LocalFileTimeToFileTime(local, utc);
}

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system)
{
    return sys::FileTimeToSystemTime(time, system);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* time)
{
    return sys::SystemTimeToFileTime(system, time);
}

void GetLocalTime(SYSTEMTIME* time)
{
    sys::GetLocalTime(time);
}

// Gives -1, 0 or 1 as a is earlier than, equal to or later than b.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    return sys::CompareFileTime(a, b);
}
