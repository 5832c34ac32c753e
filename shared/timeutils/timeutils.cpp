// Calendar arithmetic. Days are counted from 1970-01-01 with the 400-year Gregorian cycle, so
// the years 2100 (no leap day) and 2000 (a leap day) both come out right.
#include "shared/timeutils/timeutils.h"

static const uint16_t days_before_month[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
static const uint8_t days_of_month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Floor division, for fields that borrow from the next larger one.
static int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool timeutils_is_leap_year(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int timeutils_days_in_month(int64_t year, int month) {
    int days = days_of_month[month - 1];
    if (month == 2 && timeutils_is_leap_year(year)) {
        days++;
    }
    return days;
}

int timeutils_year_day(int64_t year, int month, int day) {
    int yday = days_before_month[month - 1] + day;
    if (month > 2 && timeutils_is_leap_year(year)) {
        yday++;
    }
    return yday;
}

// Days from 1970-01-01 to the first of `month` (1..12) of `year`. The year is taken to begin
// on 1 March, so that the leap day is the last day of its year.
static int64_t days_from_civil(int64_t year, int month) {
    int64_t y = month <= 2 ? year - 1 : year;
    int64_t era = floor_div(y, 400);
    int64_t yoe = y - era * 400;                                // 0..399
    int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5; // 0..365
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;       // 0..146096
    return era * 146097 + doe - 719468;
}

void timeutils_seconds_since_1970_to_struct_time(uint32_t seconds, timeutils_struct_time_t *tm) {
    uint32_t days = seconds / 86400;
    uint32_t rest = seconds % 86400;
    tm->tm_hour = (uint8_t)(rest / 3600);
    tm->tm_min = (uint8_t)(rest / 60 % 60);
    tm->tm_sec = (uint8_t)(rest % 60);
    tm->tm_wday = (uint8_t)((days + 3) % 7); // 1970-01-01 was a Thursday

    // Civil date from the day count, in the 400-year cycle that starts on 0000-03-01.
    int64_t z = (int64_t)days + 719468;
    int64_t era = z / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153; // 0 is March
    int day = (int)(doy - (153 * mp + 2) / 5 + 1);
    int month = (int)(mp < 10 ? mp + 3 : mp - 9);
    int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    tm->tm_year = (uint16_t)year;
    tm->tm_mon = (uint8_t)month;
    tm->tm_mday = (uint8_t)day;
    tm->tm_yday = (uint16_t)timeutils_year_day(year, month, day);
}

int64_t timeutils_seconds_since_1970(int64_t year, int month, int day, int hour, int minute, int second) {
    return timeutils_mktime_1970(year, month, day, hour, minute, second);
}

int64_t timeutils_mktime_1970(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    // Months carry into years; days, hours, minutes and seconds all become seconds, which
    // carries any of them into the larger fields at once.
    int64_t m0 = month - 1;
    year += floor_div(m0, 12);
    int mon = (int)(m0 - floor_div(m0, 12) * 12) + 1;
    int64_t days = days_from_civil(year, mon) + day - 1;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}
