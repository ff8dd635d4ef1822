// Points of the calendar as the platform computes them, for the date tests.
#ifndef TESTS_FOUNDATION_DATE_HELPERS_H
#define TESTS_FOUNDATION_DATE_HELPERS_H

#include <ctime>

#include <vrn>

#include "common/messages.h"

namespace datetest {

inline struct tm Calendar(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Seconds since 1970 of a UTC point.
inline time_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    struct tm t = Calendar(year, month, day, hour, minute, second);
    return timegm(&t);
}

// Seconds since 1970 of a point of the local clock, summer time as the zone has it.
inline time_t Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    struct tm t = Calendar(year, month, day, hour, minute, second);
    t.tm_isdst = -1;
    return mktime(&t);
}

using testcommon::WithoutMessages;

} // namespace datetest

#endif
