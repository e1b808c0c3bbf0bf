// Proleptic Gregorian calendar arithmetic of the layer: date records to
// 100-ns instants since 1601-01-01 and back.
#pragma once
#include "time_types.h"

namespace wince_time {

constexpr uint64_t ticks_per_ms = 10000;
constexpr uint64_t ticks_per_second = 10000000;
constexpr int64_t seconds_per_day = 86400;

// Days since 1970-01-01 of a civil date (month 1-12).
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
unsigned days_in_month(int64_t year, unsigned month);
bool valid_date(const SYSTEMTIME &date);
// Both return false when the date or the instant is out of the platform's range.
bool instant_of(const SYSTEMTIME &date, uint64_t *instant);
bool date_of(uint64_t instant, SYSTEMTIME *date);

}  // namespace wince_time
