// Calendar arithmetic for the time module: seconds since 1970-01-01 00:00:00 to a broken-down
// date and back, in the proleptic Gregorian calendar.
#pragma once

#include <stdint.h>

typedef struct _timeutils_struct_time_t {
    uint16_t tm_year; // e.g. 2000
    uint8_t tm_mon;   // 1..12
    uint8_t tm_mday;  // 1..31
    uint8_t tm_hour;  // 0..23
    uint8_t tm_min;   // 0..59
    uint8_t tm_sec;   // 0..59
    uint8_t tm_wday;  // 0..6, 0 is Monday
    uint16_t tm_yday; // 1..366
} timeutils_struct_time_t;

bool timeutils_is_leap_year(int64_t year);
// Days in `month` (1..12) of `year`.
int timeutils_days_in_month(int64_t year, int month);
// Day of the year, 1 for 1 January.
int timeutils_year_day(int64_t year, int month, int day);

void timeutils_seconds_since_1970_to_struct_time(uint32_t seconds, timeutils_struct_time_t *tm);
// Seconds since 1970 of a date with every field in its usual range.
int64_t timeutils_seconds_since_1970(int64_t year, int month, int day, int hour, int minute, int second);
// As above, but every field may lie outside its range and is carried into the next larger one
// (month 13 is January of the following year, day 0 the last day of the month before, a
// negative second borrows a minute, ...).
int64_t timeutils_mktime_1970(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
