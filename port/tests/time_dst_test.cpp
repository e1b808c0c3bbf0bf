// A zone one hour east of UTC whose daylight saving (one hour more) starts
// on the last Sunday of March at 02:00 and ends on the last Sunday of
// October at 03:00 daylight time: the host's CET-1CEST.
#include <gtest/gtest.h>
#include "time_test_reference.h"

namespace {

const bool zone_installed =
    install_zone_and_host_rule(zone_of(-60, 0, zone_rule(10, 5, 0, 3), -60, zone_rule(3, 5, 0, 2)),
                               "CET-1CEST,M3.5.0/2,M10.5.0/3");

TEST(DaylightZone, JulyConvertsTwoHoursAndLocalTimeKeepsIsDstZero) {
    ASSERT_TRUE(zone_installed);
    const crt_time_t july_utc = host_seconds(2002, 7, 1, 10);
    const crt_tm *local = crt::localtime(&july_utc);
    EXPECT_EQ(12, local->tm_hour);
    EXPECT_EQ(0, local->tm_isdst);
    crt_tm noon = port_tm_of(host_utc(host_seconds(2002, 7, 1, 12)));
    EXPECT_EQ(host_seconds(2002, 7, 1, 12) - 7200, crt::mktime(&noon));
    crt_tm winter = port_tm_of(host_utc(host_seconds(2002, 1, 15, 12)));
    EXPECT_EQ(host_seconds(2002, 1, 15, 12) - 3600, crt::mktime(&winter));
    // tm_isdst is not read: the rule alone decides.
    for (int isdst : {-1, 1}) {
        winter.tm_isdst = noon.tm_isdst = isdst;
        EXPECT_EQ(host_seconds(2002, 1, 15, 12) - 3600, crt::mktime(&winter));
        EXPECT_EQ(host_seconds(2002, 7, 1, 12) - 7200, crt::mktime(&noon));
    }
}

TEST(DaylightZone, TimeAndCTimeInJuly) {
    const SYSTEMTIME utc = {2002, 7, 0, 1, 10, 0, 0, 0};
    wce::FreezeSystemTime(&utc);
    const crt_time_t now = crt::time(nullptr);
    wce::FreezeSystemTime(nullptr);
    EXPECT_EQ(host_seconds(2002, 7, 1, 10), now);
    EXPECT_STREQ("Mon Jul 01 12:00:00 2002\n", crt::ctime(&now));
}

TEST(DaylightZone, LocalTimeAgreesWithTheHost) { EXPECT_EQ("", localtime_differs_from_host()); }

TEST(DaylightZone, MkTimeAgreesWithTheHost) { EXPECT_EQ("", mktime_differs_from_host()); }

}  // namespace
