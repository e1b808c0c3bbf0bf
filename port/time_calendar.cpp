/*
 * Converts between date records, 64-bit instants and broken-down times, with no state beyond two
 * constant day tables. The day number comes from subtracting instants, so leap years are left to
 * the platform's calendar.
 */
#include "time_calendar.h"
#include "time_api.h"

namespace port_time {

const int common_year_days[13] = {-1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333, 364};
const int leap_year_days[13] = {-1, 30, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

bool instant_of(const SYSTEMTIME &date, uint64_t *instant) {
    FILETIME value;
    if (!SystemTimeToFileTime(&date, &value)) return false;
    *instant = filetime_value(value);
    return true;
}

bool date_of(uint64_t instant, SYSTEMTIME *date) {
    const FILETIME value = filetime_of(instant);
    return FileTimeToSystemTime(&value, date) != 0;
}

// Subtracts 1 January 00:00 from the date; the integer division drops the time of day, so 1 March
// 2002 at 18:00 gives 59. Yields 0 when either conversion fails.
int day_of_year(const SYSTEMTIME &date) {
    SYSTEMTIME new_year = {date.wYear, 1, 0, 1, 0, 0, 0, 0};
    uint64_t day, year_start;
    if (!instant_of(date, &day) || !instant_of(new_year, &year_start)) return 0;
    return (int)((day - year_start) / ticks_per_second / 86400);
}

void fill_tm(const SYSTEMTIME &date, crt_tm *tm) {
    tm->tm_year = date.wYear - 1900;
    tm->tm_mon = date.wMonth - 1;
    tm->tm_wday = date.wDayOfWeek;
    tm->tm_mday = date.wDay;
    tm->tm_yday = day_of_year(date);
    tm->tm_hour = date.wHour;
    tm->tm_min = date.wMinute;
    tm->tm_sec = date.wSecond;
    tm->tm_isdst = 0;
}

}  // namespace port_time
