// clock and difftime. The start instant of clock is taken when the library
// is loaded.
#include "time_api.h"
#include "time_calendar.h"

namespace {

uint64_t system_instant() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    uint64_t instant = 0;
    port_time::instant_of(now, &instant);
    return instant;
}

uint64_t start_instant;

__attribute__((constructor)) void take_start_instant() { start_instant = system_instant(); }

}  // namespace

crt_clock_t crt_clock(void) {
    return (crt_clock_t)(uint32_t)((system_instant() - start_instant) / 10000);
}

double crt_difftime(crt_time_t t1, crt_time_t t0) {
    return (double)(int32_t)((uint32_t)t1 - (uint32_t)t0);
}
