// The zone the layer reports before any is set: the host's, from TZ and the
// system's zone data, as the host C library gives it. Local times are
// checked against the host's localtime_r around every change of the year.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "time_api.h"

namespace {

void use_host_zone(const char *tz) {
    setenv("TZ", tz, 1);
    tzset();
}

SYSTEMTIME utc_date_of(time_t seconds) {
    struct tm utc;
    gmtime_r(&seconds, &utc);
    return SYSTEMTIME{
        (WORD)(utc.tm_year + 1900), (WORD)(utc.tm_mon + 1), (WORD)utc.tm_wday, (WORD)utc.tm_mday,
        (WORD)utc.tm_hour,          (WORD)utc.tm_min,       (WORD)utc.tm_sec,  0};
}

// Empty when the layer's local time at the instant is the host's.
std::string local_difference(time_t seconds) {
    const SYSTEMTIME utc = utc_date_of(seconds);
    wce::FreezeSystemTime(&utc);
    SYSTEMTIME layer = {};
    GetLocalTime(&layer);
    wce::FreezeSystemTime(nullptr);
    struct tm host;
    localtime_r(&seconds, &host);
    const int want[6] = {host.tm_year + 1900, host.tm_mon + 1, host.tm_mday,
                         host.tm_hour,        host.tm_min,     host.tm_sec};
    const int got[6] = {layer.wYear, layer.wMonth,  layer.wDay,
                        layer.wHour, layer.wMinute, layer.wSecond};
    std::string out;
    for (int i = 0; i < 6; ++i) {
        if (want[i] != got[i]) {
            out = "at " + std::to_string((long long)seconds) + ": host ";
            for (int v : want) out += std::to_string(v) + " ";
            out += "layer ";
            for (int v : got) out += std::to_string(v) + " ";
            break;
        }
    }
    return out;
}

long host_offset(time_t t) {
    struct tm local;
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Every three hours of a year, and the seconds around each change of the
// host's offset in it (found to the second between two of those hours).
std::vector<time_t> instants_of_year(int year) {
    struct tm first = {};
    first.tm_year = year - 1900;
    first.tm_mday = 1;
    const time_t start = timegm(&first);
    first.tm_year += 1;
    const time_t end = timegm(&first);
    std::vector<time_t> instants;
    const time_t step = 3 * 3600;
    for (time_t t = start; t < end; t += step) {
        instants.push_back(t);
        if (t == start || host_offset(t) == host_offset(t - step)) continue;
        time_t before = t - step, after = t;
        while (after - before > 1) {
            const time_t middle = before + (after - before) / 2;
            (host_offset(middle) == host_offset(before) ? before : after) = middle;
        }
        for (time_t around = after - 61; around <= after + 61; ++around) instants.push_back(around);
    }
    return instants;
}

TEST(HostZone, LocalTimeIsTheHostsInEveryZoneAndYear) {
    const char *const zones[] = {"UTC",
                                 "Europe/Berlin",
                                 "America/New_York",
                                 "Australia/Sydney",
                                 "Australia/Lord_Howe",
                                 "America/St_Johns",
                                 "Asia/Kolkata",
                                 "Europe/Dublin",
                                 "EST5EDT,M3.2.0,M11.1.0"};
    for (const char *zone : zones) {
        use_host_zone(zone);
        for (int year : {1996, 2024, 2037}) {
            for (time_t t : instants_of_year(year)) {
                const std::string difference = local_difference(t);
                ASSERT_EQ("", difference) << zone << " " << year;
            }
        }
    }
}

TEST(HostZone, RecordOfBerlinAndOfUtc) {
    use_host_zone("Europe/Berlin");
    const SYSTEMTIME july = {2024, 7, 1, 15, 12, 0, 0, 0}, january = {2024, 1, 1, 15, 12, 0, 0, 0};
    TIME_ZONE_INFORMATION zone = {};
    wce::FreezeSystemTime(&july);
    EXPECT_EQ(TIME_ZONE_ID_DAYLIGHT, GetTimeZoneInformation(&zone));
    EXPECT_EQ(-60, zone.Bias);
    EXPECT_EQ(0, zone.StandardBias);
    EXPECT_EQ(-60, zone.DaylightBias);
    // The last Sunday of March at 02:00 standard time, of October at 03:00
    // daylight time.
    const SYSTEMTIME start = {0, 3, 0, 5, 2, 0, 0, 0}, end = {0, 10, 0, 5, 3, 0, 0, 0};
    EXPECT_EQ(0, memcmp(&start, &zone.DaylightDate, sizeof start));
    EXPECT_EQ(0, memcmp(&end, &zone.StandardDate, sizeof end));
    const WCHAR cet[] = {'C', 'E', 'T', 0}, cest[] = {'C', 'E', 'S', 'T', 0};
    EXPECT_EQ(0, memcmp(cet, zone.StandardName, sizeof cet));
    EXPECT_EQ(0, memcmp(cest, zone.DaylightName, sizeof cest));
    wce::FreezeSystemTime(&january);
    EXPECT_EQ(TIME_ZONE_ID_STANDARD, GetTimeZoneInformation(&zone));

    use_host_zone("UTC");
    EXPECT_EQ(TIME_ZONE_ID_UNKNOWN, GetTimeZoneInformation(&zone));
    EXPECT_EQ(0, zone.Bias);
    EXPECT_EQ(0, zone.DaylightDate.wMonth);
    wce::FreezeSystemTime(nullptr);
}

// A zone that is set replaces the host's from then on.
TEST(HostZone, ASetZoneStays) {
    use_host_zone("Europe/Berlin");
    TIME_ZONE_INFORMATION fixed = {};
    fixed.Bias = 300;
    ASSERT_TRUE(SetTimeZoneInformation(&fixed));
    const SYSTEMTIME noon = {2024, 7, 1, 15, 12, 0, 0, 0};
    wce::FreezeSystemTime(&noon);
    SYSTEMTIME local = {};
    GetLocalTime(&local);
    wce::FreezeSystemTime(nullptr);
    EXPECT_EQ(7, local.wHour);
    TIME_ZONE_INFORMATION zone = {};
    EXPECT_EQ(TIME_ZONE_ID_UNKNOWN, GetTimeZoneInformation(&zone));
    EXPECT_EQ(300, zone.Bias);
}

}  // namespace
