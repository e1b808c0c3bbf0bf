// The layer's time-zone record and the local-time offset it gives.
#pragma once
#include "time_types.h"

namespace wince_time {

// The bias in minutes (UTC = local + bias) in force at a UTC instant, and
// whether that instant falls in the daylight period.
LONG bias_at(uint64_t utc_instant, bool *daylight);

}  // namespace wince_time
