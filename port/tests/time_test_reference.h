// The host C library's local time under a POSIX TZ rule, the reference for a
// zone record with the same rules: port's localtime must give the host's
// local time of every instant, and port's mktime must take the host's local
// time back to its instant. Only setenv, tzset and localtime_r are used; the
// port library exports none of them, so these are the host's own.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "time_test_host.h"
#include "time_test_port.h"
#include "time_test_zone.h"

// The zone record for port and the same zone as a POSIX rule for the host.
inline bool install_zone_and_host_rule(const TIME_ZONE_INFORMATION &zone, const char *posix_rule) {
    setenv("TZ", posix_rule, 1);
    tzset();
    return install_zone(zone);
}

inline struct tm host_local(crt_time_t seconds) {
    const time_t value = seconds;
    struct tm result;
    localtime_r(&value, &result);
    return result;
}

// The first second of a year at which the host's daylight flag differs from
// that of the second before, searched between two instants whose flags differ.
inline crt_time_t host_change_between(crt_time_t before, crt_time_t after) {
    const int flag = host_local(before).tm_isdst;
    while (after - before > 1) {
        const crt_time_t middle = before + (after - before) / 2;
        (host_local(middle).tm_isdst == flag ? before : after) = middle;
    }
    return after;
}

// Every change of daylight saving the host sees from 1902 to 2037.
inline std::vector<crt_time_t> host_changes() {
    std::vector<crt_time_t> changes;
    const crt_time_t first = host_seconds(1902, 1, 1), last = host_seconds(2038, 1, 1);
    for (crt_time_t day = first; day + 86400 < last; day += 86400) {
        if (host_local(day).tm_isdst != host_local(day + 86400).tm_isdst)
            changes.push_back(host_change_between(day, day + 86400));
    }
    return changes;
}

// The sample walk, and around every change: the seconds next to it, half an
// hour and an hour on either side, and the same time a day later.
inline std::vector<crt_time_t> reference_instants() {
    std::vector<crt_time_t> instants = sample_instants();
    for (crt_time_t change : host_changes()) {
        for (int offset : {-3601, -3600, -1800, -1, 0, 1, 1800, 3599, 3600, 86400})
            instants.push_back(change + offset);
    }
    return instants;
}

inline bool same_wall_time(const struct tm &a, const struct tm &b) {
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Empty when port's localtime agrees with the host at every instant from
// 1970 on (port reads the 32-bit value unsigned), else the first difference.
inline std::string localtime_differs_from_host() {
    for (crt_time_t t : reference_instants()) {
        if (t < 0) continue;
        const std::string difference = tm_difference(host_local(t), *crt::localtime(&t));
        if (!difference.empty()) return "at " + std::to_string(t) + ": " + difference;
    }
    return std::string();
}

// Empty when port's mktime takes the host's local time of every instant back
// to that instant, else the first difference. A daylight reading in the hour
// that the end of daylight saving repeats stands for the later, standard
// instant too; port reads such a time as standard time.
inline std::string mktime_differs_from_host() {
    for (crt_time_t t : reference_instants()) {
        const struct tm wall = host_local(t);
        const bool repeated = wall.tm_isdst > 0 && same_wall_time(wall, host_local(t + 3600));
        const crt_time_t expected = repeated ? t + 3600 : t;
        crt_tm tm = port_tm_of(wall);
        const crt_time_t got = crt::mktime(&tm);
        if (got != expected)
            return "at " + std::to_string(t) + ": " + std::to_string(expected) +
                   " != " + std::to_string(got);
    }
    return std::string();
}

// The end of daylight saving: the last daylight second and the first
// standard second after it both read hour_at_change o'clock; the instant
// later reads later_hour o'clock on the given day, and mktime of that wall
// time gives later back.
inline void expect_daylight_end(crt_time_t last_daylight, int hour_at_change, crt_time_t later,
                                int year, int month, int day, int later_hour) {
    EXPECT_EQ(hour_at_change, crt::localtime(&last_daylight)->tm_hour);
    const crt_time_t first_standard = last_daylight + 1;
    EXPECT_EQ(hour_at_change, crt::localtime(&first_standard)->tm_hour);
    EXPECT_EQ(later_hour, crt::localtime(&later)->tm_hour);
    crt_tm wall = port_tm_of(host_utc(host_seconds(year, month, day, later_hour)));
    EXPECT_EQ(later, crt::mktime(&wall));
}
