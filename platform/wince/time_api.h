// Core-library time services: the current system (UTC) and local time,
// conversions between date records and instants, and the time-zone record.
// The zone record and the clock can be set by tests.
#pragma once
#include "time_types.h"

extern "C" {
void GetSystemTime(SYSTEMTIME *utc);
void GetLocalTime(SYSTEMTIME *local);
// Both fail (FALSE, last error 87) on fields out of range / instants past
// the year 30827.
BOOL SystemTimeToFileTime(const SYSTEMTIME *date, FILETIME *instant);
BOOL FileTimeToSystemTime(const FILETIME *instant, SYSTEMTIME *date);
// TIME_ZONE_ID_* of the current period, TIME_ZONE_ID_INVALID on failure. The
// record is the host's zone (TZ and the system's zone data, for the current
// year) until SetTimeZoneInformation sets one, which then stays.
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION *zone);
BOOL SetTimeZoneInformation(const TIME_ZONE_INFORMATION *zone);
}

namespace wce {
// Test controls. While failing is set, GetTimeZoneInformation fails with
// ERROR_GEN_FAILURE. A non-null frozen time is returned by GetSystemTime (and,
// through the zone, by GetLocalTime) until the clock is thawed with null.
void FailTimeZoneFetch(bool failing);
void FreezeSystemTime(const SYSTEMTIME *utc);
}  // namespace wce
