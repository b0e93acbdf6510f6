// CTimeSpan: the difference of two CTime values, in seconds.
#pragma once

#include <cstdint>

// A signed count of seconds, negative when the earlier time is the left operand of the
// subtraction. The coarser units divide towards zero: 90 seconds give 1 minute, and -90 give -1.
class CTimeSpan {
public:
    CTimeSpan() = default;
    explicit CTimeSpan(int64_t seconds) : m_seconds(seconds) {}
    int64_t GetTotalSeconds() const { return m_seconds; }
    int64_t GetTotalMinutes() const { return m_seconds / 60; }
    int64_t GetDays() const { return m_seconds / 86400; }
    friend bool operator==(const CTimeSpan& a, const CTimeSpan& b) { return a.m_seconds == b.m_seconds; }

private:
    int64_t m_seconds = 0;
};
