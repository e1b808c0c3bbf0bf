/*
 * Fetches the time-zone record once and turns its biases, which are in minutes, into seconds;
 * after a failed fetch the offsets are 0 and the next call tries again.
 */
#include "time_zone.h"
#include "time_api.h"

namespace port_time {

namespace {

TIME_ZONE_INFORMATION zone;
bool zone_fetched;

}  // namespace

const TIME_ZONE_INFORMATION *zone_record() {
    if (!zone_fetched) zone_fetched = GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
    return zone_fetched ? &zone : nullptr;
}

int32_t zone_offset() {
    const TIME_ZONE_INFORMATION *record = zone_record();
    if (record == nullptr) return 0;
    int32_t offset = record->Bias * 60;
    if (record->StandardDate.wMonth != 0) offset += record->StandardBias * 60;
    return offset;
}

int32_t daylight_offset() {
    const TIME_ZONE_INFORMATION *record = zone_record();
    if (record == nullptr || record->DaylightDate.wMonth == 0 || record->DaylightBias == 0)
        return 0;
    // StandardBias is taken off because zone_offset adds it for a zone with a standard date:
    // biases of 0 and -60 give -3600.
    return (record->DaylightBias - record->StandardBias) * 60;
}

}  // namespace port_time
