// A zone one hour east of UTC without daylight saving (bias -60).
#include <gtest/gtest.h>
#include "time_test_host.h"
#include "time_test_port.h"
#include "time_test_zone.h"

namespace {

// zone_record keeps its first successful fetch, so the zone has to be in place before any time
// conversion; this initialiser runs before the test bodies.
const bool zone_installed = install_zone(zone_of(-60, 0, SYSTEMTIME{}, 0, SYSTEMTIME{}));

TEST(EastZone, LocalTimeOfZeroIsOneInTheMorningAndConvertsBack) {
    ASSERT_TRUE(zone_installed);
    const crt_time_t epoch = 0;
    // Copied out of the buffer that gmtime and localtime share, which the next call overwrites;
    // mktime also writes tm_yday to its argument.
    crt_tm tm = *crt::localtime(&epoch);
    EXPECT_EQ(1, tm.tm_hour);
    EXPECT_EQ(0, tm.tm_min);
    EXPECT_EQ(0, tm.tm_sec);
    EXPECT_EQ(1, tm.tm_mday);
    EXPECT_EQ(0, crt::mktime(&tm));
    EXPECT_STREQ("Thu Jan 01 01:00:00 1970\n", crt::ctime(&epoch));
}

TEST(EastZone, LocalTimeIsUtcPlusOneHourThroughout) {
    for (crt_time_t t : sample_instants()) {
        if (t > host_seconds(2038, 1, 19) - 3600) continue;  // local time past 32 bits
        crt_tm local = *crt::localtime(&t);
        ASSERT_EQ("", tm_difference(host_utc(t + 3600), local)) << "at " << t;
        ASSERT_EQ(t, crt::mktime(&local)) << "at " << t;
    }
}

TEST(EastZone, GmTimeIgnoresTheZone) {
    const crt_time_t t = host_seconds(2002, 7, 1, 12);
    EXPECT_EQ(12, crt::gmtime(&t)->tm_hour);
}

TEST(EastZone, TimeReturnsUtcSecondsFromTheLocalClock) {
    // The local clock then reads 19:28:04, and mktime's offset of -3600 seconds brings the result
    // back to 18:28:04 UTC.
    const SYSTEMTIME utc = {2002, 10, 0, 19, 18, 28, 4, 0};
    wce::FreezeSystemTime(&utc);
    EXPECT_EQ(host_seconds(2002, 10, 19, 18, 28, 4), crt::time(nullptr));
    wce::FreezeSystemTime(nullptr);
}

}  // namespace
