// The daylight-saving rule: the start and end transitions of a year from the
// zone's yearly rules, computed with the four-year leap cycle of the day
// tables, and the test of a local time against them.
#include "time_calendar.h"
#include "time_zone.h"

namespace port_time {

namespace {

struct Transition {
    int day;              // day of the year, from 0
    int64_t millisecond;  // time of day
};

constexpr int64_t ms_per_day = 86400000;

// A yearly rule the transitions can be computed from; anything else
// (a fixed date, a month, week or weekday out of range) has no daylight period.
bool usable_rule(const SYSTEMTIME &rule) {
    return rule.wYear == 0 && rule.wMonth >= 1 && rule.wMonth <= 12 && rule.wDay >= 1 &&
           rule.wDay <= 5 && rule.wDayOfWeek <= 6;
}

int64_t floor_mod(int64_t value, int64_t divisor) {
    const int64_t rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// The transition of a rule in year (years since 1900, at least 1). The
// daylight date's time is a standard-time clock reading, the standard date's
// time a daylight-time one; since the test compares local standard time, the
// end transition's time is moved by the daylight offset (one hour back for
// the usual hour of daylight saving) and kept within the day.
Transition transition(int64_t year, const SYSTEMTIME &rule, bool is_end) {
    const int *table = year % 4 == 0 ? leap_year_days : common_year_days;
    const int month = rule.wMonth, week = rule.wDay, weekday = rule.wDayOfWeek;
    const int first = table[month - 1] + 1;
    // Weekday of the month's first day; 1970-01-01 gives 4, a Thursday.
    const int first_weekday = (int)floor_mod(year * 365 + (year - 1) / 4 + first - 25563, 7);
    int day = first + weekday - first_weekday + (first_weekday <= weekday ? week - 1 : week) * 7;
    if (week == 5 && day > table[month]) day -= 7;
    const int64_t seconds = (rule.wHour * 60 + rule.wMinute) * 60 + rule.wSecond;
    int64_t millisecond = (seconds + (is_end ? daylight_offset() : 0)) * 1000 + rule.wMilliseconds;
    if (is_end) {
        if (millisecond < 0)
            millisecond += ms_per_day;
        else if (millisecond >= ms_per_day)
            millisecond -= ms_per_day;
    }
    return Transition{day, millisecond};
}

}  // namespace

bool is_daylight(const crt_tm &tm) {
    const TIME_ZONE_INFORMATION *zone = zone_record();
    if (zone == nullptr || zone->DaylightDate.wMonth == 0) return false;
    if (!usable_rule(zone->DaylightDate) || !usable_rule(zone->StandardDate)) return false;
    if (tm.tm_year < 1) return false;  // the leap cycle holds from 1901 on
    const Transition start = transition(tm.tm_year, zone->DaylightDate, false);
    const Transition end = transition(tm.tm_year, zone->StandardDate, true);
    const int day = tm.tm_yday;
    if (start.day < end.day) {
        if (day < start.day || day > end.day) return false;
        if (day > start.day && day < end.day) return true;
    } else {
        if (day < end.day || day > start.day) return true;
        if (day > end.day && day < start.day) return false;
    }
    const int64_t millisecond = (((int64_t)tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000;
    if (day == start.day) return millisecond >= start.millisecond;
    return millisecond < end.millisecond;
}

}  // namespace port_time
