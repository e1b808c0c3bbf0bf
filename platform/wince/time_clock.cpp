// The platform's clock: the host's real-time clock, or a frozen time that a
// test sets; local time applies the zone record's bias.
#include <ctime>
#include "lasterror.h"
#include "time_api.h"
#include "time_gregorian.h"
#include "time_zonerecord.h"

namespace {

bool clock_frozen;
uint64_t frozen_instant;

constexpr uint64_t unix_epoch_instant = 116444736000000000ull;

// clock_gettime is not among the names the port library exports, so this
// reaches the host's C library.
uint64_t utc_now() {
    if (clock_frozen) return frozen_instant;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return unix_epoch_instant + (uint64_t)now.tv_sec * wince_time::ticks_per_second +
           (uint64_t)now.tv_nsec / 100;
}

}  // namespace

void GetSystemTime(SYSTEMTIME *utc) {
    if (utc != nullptr) wince_time::date_of(utc_now(), utc);
}

void GetLocalTime(SYSTEMTIME *local) {
    if (local == nullptr) return;
    const uint64_t utc = utc_now();
    bool daylight;
    const int64_t bias = wince_time::bias_at(utc, &daylight);
    wince_time::date_of(utc - bias * 60 * (int64_t)wince_time::ticks_per_second, local);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *date, FILETIME *instant) {
    uint64_t value;
    if (date == nullptr || instant == nullptr || !wince_time::instant_of(*date, &value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *instant = filetime_of(value);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME *instant, SYSTEMTIME *date) {
    if (instant == nullptr || date == nullptr ||
        !wince_time::date_of(filetime_value(*instant), date)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

void wce::FreezeSystemTime(const SYSTEMTIME *utc) {
    clock_frozen = utc != nullptr && wince_time::instant_of(*utc, &frozen_instant);
}
