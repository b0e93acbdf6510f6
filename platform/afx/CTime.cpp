// CTime: a point in time at one-second resolution, shown in local time.
#include "platform/afx/CTime.h"

#include "platform/win/WinTime.h"

// Builds both halves of a CTime, the count of seconds and the local calendar fields, so that the
// getters need no conversion. The other two constructors meet in FromLocalFields, which lets
// mktime work out the seconds from local fields.
CTime::CTime(std::time_t time) : m_time(time)
{
    localtime_r(&m_time, &m_local);
}

CTime::CTime(const FILETIME& fileTime, int dst)
{
    FILETIME local{};
    SYSTEMTIME fields{};
    // A file time that cannot be converted becomes second 0 instead of leaving the object half
    // set.
    if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &fields)) {
        *this = CTime(static_cast<std::time_t>(0));
        return;
    }
    FromLocalFields(fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond, dst);
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    FromLocalFields(year, month, day, hour, minute, second, dst);
}

void CTime::FromLocalFields(int year, int month, int day, int hour, int minute, int second, int dst)
{
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0, so 2005 and March become 105 and 2.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst < 0 ? -1 : dst > 0 ? 1 : 0;
    m_time = std::mktime(&fields);
    // Fields out of range are carried over: 30 February 2023 is stored as 2 March 2023.
    m_local = fields;  // normalised by mktime
    if (m_time == static_cast<std::time_t>(-1)) {
        // Outside what the host can convert: keep the fields as given.
        m_local.tm_year = year - 1900;
        m_local.tm_mon = month - 1;
        m_local.tm_mday = day;
        m_local.tm_hour = hour;
        m_local.tm_min = minute;
        m_local.tm_sec = second;
    }
}
