// Zone records for the time tests. The port library fetches the zone once
// per process, so each zone has a test program of its own, which sets the
// record before anything asks for it.
#pragma once
#include "time_api.h"

inline SYSTEMTIME zone_rule(int month, int week, int weekday, int hour) {
    return SYSTEMTIME{0, (WORD)month, (WORD)weekday, (WORD)week, (WORD)hour, 0, 0, 0};
}

inline TIME_ZONE_INFORMATION zone_of(LONG bias, LONG standard_bias, SYSTEMTIME standard_date,
                                     LONG daylight_bias, SYSTEMTIME daylight_date) {
    TIME_ZONE_INFORMATION zone = {};
    zone.Bias = bias;
    zone.StandardBias = standard_bias;
    zone.StandardDate = standard_date;
    zone.DaylightBias = daylight_bias;
    zone.DaylightDate = daylight_date;
    return zone;
}

inline bool install_zone(const TIME_ZONE_INFORMATION &zone) {
    return SetTimeZoneInformation(&zone) != 0;
}
