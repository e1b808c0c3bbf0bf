// The zone record is the host's (TZ and the system's zone data, for the year
// asked about) until SetTimeZoneInformation sets one, which then stays, as a
// set zone stays on the platform. Daylight periods follow the record's rules
// the way the platform reads them: the start in local standard time, the end
// in local daylight time.
#include "time_zonerecord.h"
#include "lasterror.h"
#include "time_api.h"
#include "time_gregorian.h"
#include "time_hostzone.h"

namespace wince_time {

namespace {

TIME_ZONE_INFORMATION zone_record;
bool zone_set;  // by SetTimeZoneInformation; else the host's zone
bool zone_failing;

TIME_ZONE_INFORMATION record_at(uint64_t utc_instant) {
    return zone_set ? zone_record : host_zone_record(utc_instant);
}

uint64_t utc_now() {
    SYSTEMTIME now;
    FILETIME instant;
    GetSystemTime(&now);
    SystemTimeToFileTime(&now, &instant);
    return filetime_value(instant);
}

constexpr int64_t ticks_per_minute = 60 * (int64_t)ticks_per_second;

// The change of a rule or a fixed date in one year, as a local instant.
bool transition_in(const SYSTEMTIME &rule, int64_t year, uint64_t *local_instant) {
    SYSTEMTIME date = rule;
    if (rule.wYear != 0) {
        if (rule.wYear != year) return false;
        return instant_of(date, local_instant);
    }
    if (rule.wDay < 1 || rule.wDay > 5 || rule.wDayOfWeek > 6) return false;
    const unsigned length = days_in_month(year, rule.wMonth);
    if (length == 0) return false;
    const int64_t first = days_from_civil(year, rule.wMonth, 1);
    const unsigned first_weekday = (unsigned)(((first + 4) % 7 + 7) % 7);  // 1970-01-01 Thursday
    unsigned day = 1 + (rule.wDayOfWeek + 7 - first_weekday) % 7 + (rule.wDay - 1) * 7;
    while (day > length) day -= 7;
    date.wYear = (WORD)year;
    date.wDay = (WORD)day;
    return instant_of(date, local_instant);
}

}  // namespace

LONG bias_at(uint64_t utc_instant, bool *daylight) {
    const TIME_ZONE_INFORMATION zone = record_at(utc_instant);
    const LONG standard = zone.Bias + zone.StandardBias;
    *daylight = false;
    if (zone.DaylightDate.wMonth == 0 || zone.StandardDate.wMonth == 0) return standard;
    const int64_t local_standard = (int64_t)utc_instant - standard * ticks_per_minute;
    SYSTEMTIME local;
    if (local_standard < 0 || !date_of((uint64_t)local_standard, &local)) return standard;
    uint64_t start, end;
    if (!transition_in(zone.DaylightDate, local.wYear, &start) ||
        !transition_in(zone.StandardDate, local.wYear, &end))
        return standard;
    // The end is given in daylight time; in standard time it lies the
    // difference of the two biases away (an hour earlier for the usual hour
    // of daylight saving).
    const int64_t end_standard =
        (int64_t)end + (zone.DaylightBias - zone.StandardBias) * ticks_per_minute;
    const int64_t now = local_standard;
    if ((int64_t)start < end_standard)
        *daylight = now >= (int64_t)start && now < end_standard;
    else
        *daylight = now >= (int64_t)start || now < end_standard;
    return *daylight ? zone.Bias + zone.DaylightBias : standard;
}

}  // namespace wince_time

using namespace wince_time;

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION *zone) {
    if (zone == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    if (zone_failing) {
        SetLastError(ERROR_GEN_FAILURE);
        return TIME_ZONE_ID_INVALID;
    }
    const uint64_t now = utc_now();
    *zone = record_at(now);
    if (zone->DaylightDate.wMonth == 0) return TIME_ZONE_ID_UNKNOWN;
    bool daylight;
    bias_at(now, &daylight);
    return daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL SetTimeZoneInformation(const TIME_ZONE_INFORMATION *zone) {
    if (zone == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    zone_record = *zone;
    zone_set = true;
    return TRUE;
}

void wce::FailTimeZoneFetch(bool failing) { zone_failing = failing; }
