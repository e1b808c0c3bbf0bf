// The host C library's UTC conversions, the reference the port library's
// time functions are checked against. Only timegm and gmtime_r are used:
// the port library exports neither, so these are the host's own.
#pragma once
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>
#include "time_crt.h"

inline struct tm host_utc(crt_time_t seconds) {
    const time_t value = seconds;
    struct tm result;
    gmtime_r(&value, &result);
    return result;
}

inline crt_time_t host_seconds(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0) {
    struct tm date = {};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    return (crt_time_t)timegm(&date);
}

inline crt_tm port_tm_of(const struct tm &host) {
    crt_tm out = {host.tm_sec,  host.tm_min,  host.tm_hour,
                  host.tm_mday, host.tm_mon,  host.tm_year,
                  host.tm_wday, host.tm_yday, 0};
    return out;
}

// Day of the month of the last given weekday (0 Sunday) of a month.
// Years 1902 to 2037, the range of the host's 32-bit time_t.
inline int last_weekday(int year, int month, int weekday) {
    const struct tm last_day = host_utc(host_seconds(year, month + 1, 0));
    return last_day.tm_mday - (last_day.tm_wday - weekday + 7) % 7;
}

inline int first_weekday(int year, int month, int weekday) {
    const struct tm first_day = host_utc(host_seconds(year, month, 1));
    return 1 + (weekday - first_day.tm_wday + 7) % 7;
}

// Instants from 1970 to 2037: a regular walk with a step prime to the day
// and week, plus the first second of every month and the second before it.
inline std::vector<crt_time_t> sample_instants() {
    std::vector<crt_time_t> instants;
    const crt_time_t end = host_seconds(2038, 1, 1);
    for (int64_t t = 0; t < end; t += 10007) instants.push_back((crt_time_t)t);
    for (int year = 1970; year < 2038; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const crt_time_t first = host_seconds(year, month, 1);
            instants.push_back(first);
            if (first > 0) instants.push_back(first - 1);
        }
    }
    instants.push_back(end - 1);
    return instants;
}

// Empty when every field agrees (tm_isdst must be 0), else the two dates.
inline std::string tm_difference(const struct tm &expected, const crt_tm &actual) {
    const int want[9] = {expected.tm_sec,  expected.tm_min,  expected.tm_hour,
                         expected.tm_mday, expected.tm_mon,  expected.tm_year,
                         expected.tm_wday, expected.tm_yday, 0};
    const int got[9] = {actual.tm_sec,  actual.tm_min,  actual.tm_hour,
                        actual.tm_mday, actual.tm_mon,  actual.tm_year,
                        actual.tm_wday, actual.tm_yday, actual.tm_isdst};
    std::string out;
    for (int i = 0; i < 9; ++i) {
        out += std::to_string(want[i]) + (want[i] == got[i] ? "=" : "!=") + std::to_string(got[i]);
        out += i < 8 ? " " : "";
    }
    return std::equal(want, want + 9, got) ? std::string() : out;
}
