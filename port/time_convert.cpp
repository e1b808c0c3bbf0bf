// Calendar time <-> broken-down time: mktime, gmtime, localtime and time.
#include "time_api.h"
#include "time_calendar.h"
#include "time_zone.h"

using namespace port_time;

namespace {

crt_tm shared_tm;  // what gmtime and localtime return

bool instant_of_1970(uint64_t *instant) {
    static uint64_t epoch;
    static bool known;
    if (!known) {
        const SYSTEMTIME new_year_1970 = {1970, 1, 0, 1, 0, 0, 0, 0};
        known = port_time::instant_of(new_year_1970, &epoch);
    }
    *instant = epoch;
    return known;
}

int64_t seconds_1601_to_1970() {
    static int64_t seconds;
    static bool known;
    if (!known) {
        const SYSTEMTIME new_year_1601 = {1601, 1, 0, 1, 0, 0, 0, 0};
        uint64_t start, end;
        known = port_time::instant_of(new_year_1601, &start) && instant_of_1970(&end);
        if (known) seconds = (int64_t)((end - start) / ticks_per_second);
    }
    return seconds;
}

crt_tm *broken_down(const crt_time_t *timer, bool local) {
    const int64_t epoch_seconds = seconds_1601_to_1970();
    shared_tm = crt_tm{};
    if (timer == nullptr) return &shared_tm;
    const int64_t zone = local ? zone_offset() : 0;
    const int64_t daylight = local ? daylight_offset() : 0;
    uint64_t instant =
        (uint64_t)(((int64_t)(uint32_t)*timer - zone + epoch_seconds) * ticks_per_second);
    SYSTEMTIME date;
    if (!date_of(instant, &date)) return &shared_tm;
    crt_tm result;
    fill_tm(date, &result);
    if (is_daylight(result) && daylight != 0) {
        instant -= (uint64_t)(daylight * ticks_per_second);
        if (date_of(instant, &date)) fill_tm(date, &result);
    }
    shared_tm = result;
    return &shared_tm;
}

// A date or time field that does not fit the date record's 16 bits would
// wrap into another, valid date: it is refused like a date the platform
// rejects. The day of the week picks no date (the conversion does not read
// it), so it is only kept to its 16 bits.
bool date_record_of(const crt_tm &tm, SYSTEMTIME *date) {
    const int64_t fields[6] = {(int64_t)tm.tm_year + 1900,
                               (int64_t)tm.tm_mon + 1,
                               tm.tm_mday,
                               tm.tm_hour,
                               tm.tm_min,
                               tm.tm_sec};
    for (int64_t field : fields)
        if (field < 0 || field > 0xFFFF) return false;
    *date = SYSTEMTIME{(WORD)fields[0], (WORD)fields[1], (WORD)tm.tm_wday, (WORD)fields[2],
                       (WORD)fields[3], (WORD)fields[4], (WORD)fields[5],  0};
    return true;
}

}  // namespace

crt_time_t crt_mktime(crt_tm *tm) {
    uint64_t epoch, instant;
    SYSTEMTIME date;
    if (tm == nullptr || !instant_of_1970(&epoch) || !date_record_of(*tm, &date) ||
        !port_time::instant_of(date, &instant))
        return -1;
    tm->tm_yday = day_of_year(date);
    int64_t offset = zone_offset();
    if (is_daylight(*tm)) offset += daylight_offset();
    const int64_t seconds = ((int64_t)instant - (int64_t)epoch) / ticks_per_second + offset;
    return (crt_time_t)(uint32_t)seconds;
}

crt_tm *crt_gmtime(const crt_time_t *timer) { return broken_down(timer, false); }

crt_tm *crt_localtime(const crt_time_t *timer) { return broken_down(timer, true); }

crt_time_t crt_time(crt_time_t *timer) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    crt_tm tm;
    fill_tm(now, &tm);
    const crt_time_t result = crt_mktime(&tm);
    if (timer != nullptr) *timer = result;
    return result;
}
