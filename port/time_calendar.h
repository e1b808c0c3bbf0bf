// Date records, instants and broken-down times inside the port library:
// the platform's conversions with the checks the time functions need.
#pragma once
#include "time_crt.h"
#include "time_types.h"

namespace port_time {

constexpr int64_t ticks_per_second = 10000000;

// The day of the year before the first of each month, minus one (index
// 0-12): table[m] is the day of the year of the last day of month m.
extern const int common_year_days[13];
extern const int leap_year_days[13];

bool instant_of(const SYSTEMTIME &date, uint64_t *instant);
bool date_of(uint64_t instant, SYSTEMTIME *date);
// Day of the year (from 0) of a date the platform can convert.
int day_of_year(const SYSTEMTIME &date);
// tm from a date record; tm_isdst 0.
void fill_tm(const SYSTEMTIME &date, crt_tm *tm);

}  // namespace port_time
