// CTime: a point in time at one-second resolution, shown in local time.
#pragma once

#include <ctime>

#include "platform/afx/CString.h"
#include "platform/afx/CTimeSpan.h"
#include "platform/win/WinTypes.h"

class CTime {
public:
    CTime() = default;
    explicit CTime(std::time_t time);
    // A file time (UTC) in local time, cut to whole seconds; `dst` as for mktime
    // (-1: daylight-saving time is found out automatically).
    CTime(const FILETIME& fileTime, int dst = -1);
    // Local time from its fields (the program takes its times from files; the tests make theirs so).
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);

    std::time_t GetTime() const { return m_time; }
    int GetYear() const { return m_local.tm_year + 1900; }
    int GetMonth() const { return m_local.tm_mon + 1; }
    int GetDay() const { return m_local.tm_mday; }
    int GetHour() const { return m_local.tm_hour; }
    int GetMinute() const { return m_local.tm_min; }
    int GetSecond() const { return m_local.tm_sec; }
    int GetDayOfWeek() const { return m_local.tm_wday + 1; }  // 1 = Sunday

    friend CTimeSpan operator-(const CTime& a, const CTime& b) { return CTimeSpan(static_cast<int64_t>(a.m_time - b.m_time)); }
    friend bool operator==(const CTime& a, const CTime& b) { return a.m_time == b.m_time; }
    friend bool operator<(const CTime& a, const CTime& b) { return a.m_time < b.m_time; }

private:
    void FromLocalFields(int year, int month, int day, int hour, int minute, int second, int dst);
    std::time_t m_time = 0;
    std::tm m_local{};
};
