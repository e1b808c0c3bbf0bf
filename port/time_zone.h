// The platform's time-zone record as the time functions use it: fetched on
// first need and kept, the zone and daylight offsets, and the
// daylight-saving rule.
#pragma once
#include "time_crt.h"
#include "time_types.h"

namespace port_time {

// The cached record, fetched now if need be; null while fetching fails.
const TIME_ZONE_INFORMATION *zone_record();
// Z: seconds to add to local standard time to get UTC.
int32_t zone_offset();
// D: seconds to add on top of Z in the daylight period.
int32_t daylight_offset();
// Whether a local broken-down time (tm_year, tm_yday, tm_hour, tm_min,
// tm_sec) falls in the daylight period of the zone's rules.
bool is_daylight(const crt_tm &tm);

}  // namespace port_time
