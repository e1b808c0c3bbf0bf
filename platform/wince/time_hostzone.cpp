// The host's zone is read with localtime_r, which follows TZ and the system's
// zone data as every host program does. The record is made anew when TZ or
// the year changes; localtime_r and tzset are not among the names the port
// library exports, getenv is, so it is looked up in the host C library.
#include "time_hostzone.h"

#include <time.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "hostlibc.h"
#include "suspendguard.h"
#include "time_gregorian.h"

namespace wince_time {

namespace {

constexpr int64_t unix_epoch_instant = 116444736000000000ll;
// The years whose every second a 32-bit time_t holds; a wider one holds all.
constexpr int64_t first_host_year = sizeof(time_t) >= 8 ? 1602 : 1902;
constexpr int64_t last_host_year = sizeof(time_t) >= 8 ? 30826 : 2037;

// The host's offset east of UTC in seconds at a Unix time, its name, and
// whether the host counts it as daylight time.
struct HostOffset {
    long seconds = 0;
    bool daylight = false;
    std::string name;
};

HostOffset offset_at(int64_t unix_seconds) {
    HostOffset offset;
    const time_t when = (time_t)unix_seconds;
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) return offset;
    offset.seconds = local.tm_gmtoff;
    offset.daylight = local.tm_isdst > 0;
    if (local.tm_zone != nullptr) offset.name = local.tm_zone;
    return offset;
}

// The first second after `before` whose offset is no longer the one at
// `before`, for a span with one change, ending at `after`.
int64_t change_between(int64_t before, int64_t after) {
    const long old_offset = offset_at(before).seconds;
    while (after - before > 1) {
        const int64_t middle = before + (after - before) / 2;
        if (offset_at(middle).seconds == old_offset)
            before = middle;
        else
            after = middle;
    }
    return after;
}

// A change at a local time as a yearly rule: month, week of the month (5
// for the last), day of the week, time of day.
SYSTEMTIME rule_at(int64_t local_seconds) {
    SYSTEMTIME date = {};
    date_of((uint64_t)(unix_epoch_instant + local_seconds * (int64_t)ticks_per_second), &date);
    const unsigned length = days_in_month(date.wYear, date.wMonth);
    const WORD week = date.wDay + 7u > length ? 5 : (WORD)((date.wDay - 1) / 7 + 1);
    return SYSTEMTIME{0,          date.wMonth,  date.wDayOfWeek, week,
                      date.wHour, date.wMinute, date.wSecond,    0};
}

void copy_name(WCHAR *to, size_t room, const std::string &name) {
    size_t i = 0;
    for (; i + 1 < room && i < name.size(); ++i) to[i] = (WCHAR)(unsigned char)name[i];
    to[i] = 0;
}

TIME_ZONE_INFORMATION fixed_zone(const HostOffset &offset) {
    TIME_ZONE_INFORMATION zone = {};
    zone.Bias = (LONG)(-offset.seconds / 60);
    copy_name(zone.StandardName, 32, offset.name);
    copy_name(zone.DaylightName, 32, offset.name);
    return zone;
}

// The zone of one year: the offsets on 1 January and 1 July, and, when they
// differ, the two changes between them as the daylight period's rules.
TIME_ZONE_INFORMATION record_of_year(int64_t year, int64_t unix_now) {
    const int64_t january = days_from_civil(year, 1, 1) * seconds_per_day;
    const int64_t july = days_from_civil(year, 7, 1) * seconds_per_day;
    const int64_t last_second = days_from_civil(year + 1, 1, 1) * seconds_per_day - 1;
    const HostOffset winter = offset_at(january), summer = offset_at(july);
    // No change, or one that the year does not undo: the offset in force.
    if (winter.seconds == summer.seconds || offset_at(last_second).seconds == summer.seconds)
        return fixed_zone(offset_at(std::min(std::max(unix_now, january), last_second)));
    const bool summer_is_daylight =
        summer.daylight != winter.daylight ? summer.daylight : summer.seconds > winter.seconds;
    const HostOffset &standard = summer_is_daylight ? winter : summer;
    const HostOffset &daylight = summer_is_daylight ? summer : winter;
    const int64_t to_summer = change_between(january, july);
    const int64_t to_winter = change_between(july, last_second);
    const int64_t start = summer_is_daylight ? to_summer : to_winter;
    const int64_t end = summer_is_daylight ? to_winter : to_summer;

    TIME_ZONE_INFORMATION zone = {};
    zone.Bias = (LONG)(-standard.seconds / 60);
    zone.DaylightBias = (LONG)(-(daylight.seconds - standard.seconds) / 60);
    zone.DaylightDate = rule_at(start + standard.seconds);
    zone.StandardDate = rule_at(end + daylight.seconds);
    copy_name(zone.StandardName, 32, standard.name);
    copy_name(zone.DaylightName, 32, daylight.name);
    return zone;
}

std::mutex cache_lock;
struct Cached {
    bool made = false;
    std::string tz;
    int64_t year = 0;
    TIME_ZONE_INFORMATION zone = {};
};
Cached cached;

}  // namespace

TIME_ZONE_INFORMATION host_zone_record(uint64_t utc_instant) {
    SYSTEMTIME utc = {};
    date_of(utc_instant, &utc);
    const int64_t year = std::min(std::max((int64_t)utc.wYear, first_host_year), last_host_year);
    const int64_t unix_now =
        ((int64_t)utc_instant - unix_epoch_instant) / (int64_t)ticks_per_second;
    static const auto host_getenv = wce::HostLibc<char *(*)(const char *)>("getenv");
    wce::SuspendGuard guard(cache_lock);
    const char *tz = host_getenv("TZ");
    const std::string tz_now = tz != nullptr ? std::string("=") + tz : std::string();
    if (!cached.made || cached.tz != tz_now || cached.year != year) {
        tzset();
        cached.zone = record_of_year(year, unix_now);
        cached.tz = tz_now;
        cached.year = year;
        cached.made = true;
    }
    return cached.zone;
}

}  // namespace wince_time
