// The host's time zone as the platform's zone record: what the host C
// library makes of TZ and the system's zone data, written for one year as
// the record's yearly rules (the daylight period's start in local standard
// time, its end in local daylight time, as the platform reads them).
#pragma once
#include "time_types.h"

namespace wince_time {

// The record of the host's zone for the year of a UTC instant (100-ns ticks
// since 1601). A year that the host's time_t cannot hold takes the rules of
// the nearest year it can.
TIME_ZONE_INFORMATION host_zone_record(uint64_t utc_instant);

}  // namespace wince_time
