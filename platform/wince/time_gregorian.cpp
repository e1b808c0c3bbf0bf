/*
 * Turns date records into counts of 100-ns ticks and back by way of a day count. instant_of
 * validates the date, counts its days and adds the time of day; date_of divides the ticks down
 * again and hands the days to civil_from_days. Both day routines shift the year to begin in March,
 * so a leap day falls at its end, and work in 400-year eras of 146097 days.
 */
#include "time_gregorian.h"

namespace wince_time {

namespace {

constexpr int64_t first_year = 1601;
constexpr int64_t last_year = 30827;
constexpr int64_t days_1601_to_1970 = 134774;
constexpr uint64_t last_instant = 0x7FFFFFFFFFFFFFFFull;

bool leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Civil date of a day count since 1970-01-01 (days since 1601 are never
// negative here, so the era arithmetic stays in non-negative numbers).
void civil_from_days(int64_t days, int64_t *year, unsigned *month, unsigned *day) {
    days += 719468;
    const int64_t era = days / 146097;
    const int64_t day_of_era = days - era * 146097;
    // The corrections take out leap days before dividing: day 1460 of an era, a 29 February,
    // becomes 1459 / 365 = 3, where 1460 / 365 would already give year 4.
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_index = (5 * day_of_year + 2) / 153;
    *day = (unsigned)(day_of_year - (153 * month_index + 2) / 5 + 1);
    *month = (unsigned)(month_index < 10 ? month_index + 3 : month_index - 9);
    *year = year_of_era + era * 400 + (*month <= 2);
}

}  // namespace

int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    // Months count from March here, and the integer division yields the days before each: April
    // gives 155 / 5 = 31, May 308 / 5 = 61.
    const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

unsigned days_in_month(int64_t year, unsigned month) {
    static const unsigned lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // valid_date tests the month itself; transition_in relies on this 0 to reject a rule's bad
    // month.
    if (month < 1 || month > 12) return 0;
    return lengths[month - 1] + (month == 2 && leap(year));
}

bool valid_date(const SYSTEMTIME &date) {
    return date.wYear >= first_year && date.wYear <= last_year && date.wMonth >= 1 &&
           date.wMonth <= 12 && date.wDay >= 1 &&
           date.wDay <= days_in_month(date.wYear, date.wMonth) && date.wHour < 24 &&
           date.wMinute < 60 && date.wSecond < 60 && date.wMilliseconds < 1000;
}

// Ignores wDayOfWeek, and leaves the output unwritten on failure.
bool instant_of(const SYSTEMTIME &date, uint64_t *instant) {
    if (!valid_date(date)) return false;
    const int64_t days = days_from_civil(date.wYear, date.wMonth, date.wDay) + days_1601_to_1970;
    const int64_t seconds =
        days * seconds_per_day + date.wHour * 3600 + date.wMinute * 60 + date.wSecond;
    *instant = ((uint64_t)seconds * 1000 + date.wMilliseconds) * ticks_per_ms;
    return true;
}

bool date_of(uint64_t instant, SYSTEMTIME *date) {
    if (instant > last_instant) return false;
    // Ticks below a millisecond are dropped, so a round trip can return a slightly earlier
    // instant.
    const uint64_t ms_total = instant / ticks_per_ms;
    const uint64_t seconds = ms_total / 1000;
    const int64_t days = (int64_t)(seconds / seconds_per_day);
    const unsigned second_of_day = (unsigned)(seconds % seconds_per_day);
    int64_t year;
    unsigned month, day;
    civil_from_days(days - days_1601_to_1970, &year, &month, &day);
    // The tick limit falls within year 30828, so the year needs its own check, made before the
    // record is written.
    if (year > last_year) return false;
    date->wYear = (WORD)year;
    date->wMonth = (WORD)month;
    date->wDayOfWeek = (WORD)((days + 1) % 7);  // 1601-01-01 was a Monday
    date->wDay = (WORD)day;
    date->wHour = (WORD)(second_of_day / 3600);
    date->wMinute = (WORD)(second_of_day / 60 % 60);
    date->wSecond = (WORD)(second_of_day % 60);
    date->wMilliseconds = (WORD)(ms_total % 1000);
    return true;
}

}  // namespace wince_time
