// Win32 time functions: file times, calendar dates and the host's time zone.
#include "platform/win/WinTime.h"

#include <cstdint>
#include <ctime>
#include <mutex>

#include "platform/win/HostFile.h"
#include "platform/win/MachineState.h"
#include "platform/win/WinError.h"

namespace {

// Converts between file times, which count 100 ns ticks from 1601, and calendar dates or the
// host's local time. Calendar work goes through day numbers relative to 1970, and local time
// through the host's offset at the instant concerned. The BOOL conversions report bad input
// through Fail and write their result only once all checks have passed.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

int64_t CivilDays(int64_t year, unsigned month, unsigned day)
{
    // Days since 1970-01-01 of a proleptic Gregorian date.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // falls in era -1, which keeps yoe within 0 to 399.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    unsigned yoe = static_cast<unsigned>(year - era * 400);
    // Years run from March here, which puts the leap day last. 1 January 1601 counts as year 1600
    // with doy 306, and the result is -134774.
    unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of CivilDays: splits the day number into 400-year eras of 146097 days, then into a
// March-based year and month.
void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days so that dividing by 365 is exact. For the last day of an
    // era, doe 146096, this gives 145999 / 365 = 399; without the final term it would be 400.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    year = static_cast<int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year += month <= 2;
}

// The host's offset from UTC (seconds) at a UTC instant; TZ is read afresh each time.
bool UtcOffsetAt(time_t utc, long& offset)
{
    // tzset reads TZ from the environment, so the lock must cover it and the conversion that uses
    // its result.
    std::lock_guard<std::mutex> lock(win::detail::EnvironmentMutex());
    tzset();
    struct tm local;
    if (localtime_r(&utc, &local) == nullptr) {
        return false;
    }
    offset = local.tm_gmtoff;
    return true;
}

constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t EpochSeconds1601 = 11644473600;  // seconds from 1601 to 1970

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (utc == nullptr || local == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Dropping the top bit keeps the signed value non-negative; FileTimeToSystemTime rejects such
    // times instead.
    int64_t ticks = static_cast<int64_t>(win::detail::Ticks(*utc) & 0x7FFFFFFFFFFFFFFFULL);
    long offset = 0;
    if (!UtcOffsetAt(static_cast<time_t>(ticks / TicksPerSecond - EpochSeconds1601), offset)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    int64_t shifted = ticks + static_cast<int64_t>(offset) * TicksPerSecond;
    // Happens in zones behind UTC for times within the first hours of 1601, which a file time
    // can't express.
    if (shifted < 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *local = win::detail::FileTimeOf(static_cast<uint64_t>(shifted));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    if (utc == nullptr || local == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    int64_t ticks = static_cast<int64_t>(win::detail::Ticks(*local) & 0x7FFFFFFFFFFFFFFFULL);
    time_t seconds = static_cast<time_t>(ticks / TicksPerSecond - EpochSeconds1601);
    // The offset that applies at the UTC instant of this local time, found in two steps.
    long offset = 0;
    // The first call treats the local time as UTC, the second corrects the instant by that offset.
    // If clocks go from +1 to +2 at 01:00 UTC, local 01:30 first yields +2, then 23:30 UTC yields
    // the right +1.
    if (!UtcOffsetAt(seconds, offset) || !UtcOffsetAt(seconds - offset, offset)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    int64_t shifted = ticks - static_cast<int64_t>(offset) * TicksPerSecond;
    if (shifted < 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *utc = win::detail::FileTimeOf(static_cast<uint64_t>(shifted));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system)
{
    if (time == nullptr || system == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    uint64_t ticks = win::detail::Ticks(*time);
    if (ticks >= 0x8000000000000000ULL) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    uint64_t seconds = ticks / TicksPerSecond;
    uint64_t days = seconds / 86400;
    uint64_t inDay = seconds % 86400;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(static_cast<int64_t>(days) + CivilDays(1601, 1, 1), year, month, day);
    system->wYear = static_cast<WORD>(year);
    system->wMonth = static_cast<WORD>(month);
    system->wDay = static_cast<WORD>(day);
    // Sunday is 0, so day 0 gives 1.
    system->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1 January 1601 was a Monday
    system->wHour = static_cast<WORD>(inDay / 3600);
    system->wMinute = static_cast<WORD>(inDay / 60 % 60);
    system->wSecond = static_cast<WORD>(inDay % 60);
    // A millisecond is 10000 ticks; any finer remainder is lost.
    system->wMilliseconds = static_cast<WORD>(ticks / 10000 % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* time)
{
    if (system == nullptr || time == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    static constexpr unsigned MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const SYSTEMTIME& s = *system;
    // The month must be checked before it indexes MonthDays. wDayOfWeek is not looked at.
    if (s.wYear < 1601 || s.wYear > 30827 || s.wMonth < 1 || s.wMonth > 12 || s.wHour > 23 || s.wMinute > 59 ||
        s.wSecond > 59 || s.wMilliseconds > 999 || s.wDay < 1) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    bool leap = (s.wYear % 4 == 0 && s.wYear % 100 != 0) || s.wYear % 400 == 0;
    unsigned limit = MonthDays[s.wMonth - 1] + (s.wMonth == 2 && leap ? 1 : 0);
    if (s.wDay > limit) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Both day numbers count from 1970, so their difference counts from 1601 and can't be negative
    // after the year check.
    int64_t days = CivilDays(s.wYear, s.wMonth, s.wDay) - CivilDays(1601, 1, 1);
    uint64_t seconds = static_cast<uint64_t>(days) * 86400 + s.wHour * 3600u + s.wMinute * 60u + s.wSecond;
    *time = win::detail::FileTimeOf(seconds * TicksPerSecond + s.wMilliseconds * 10000ULL);
    return TRUE;
}

void GetLocalTime(SYSTEMTIME* time)
{
    FILETIME now = win::detail::Now();
    // Starting from UTC means a failed conversion still leaves a valid time to split.
    FILETIME local = now;
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, time);
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    uint64_t x = win::detail::Ticks(*a);
    uint64_t y = win::detail::Ticks(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
