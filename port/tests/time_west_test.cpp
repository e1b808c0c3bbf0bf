// A zone five hours west of UTC in the northern hemisphere: daylight saving,
// one hour more, starts on the second Sunday of March at 02:00 and ends on
// the first Sunday of November at 02:00 daylight time, 01:00 standard time:
// the host's EST5EDT.
#include <gtest/gtest.h>
#include "time_test_reference.h"

namespace {

const bool zone_installed =
    install_zone_and_host_rule(zone_of(300, 0, zone_rule(11, 1, 0, 2), -60, zone_rule(3, 2, 0, 2)),
                               "EST5EDT,M3.2.0/2,M11.1.0/2");

// 3 November 2002, the first Sunday of November: daylight saving ends at
// 06:00 UTC; the morning after is standard time.
TEST(WesternZone, DaylightSavingEndsAtTwoInTheMorning) {
    ASSERT_TRUE(zone_installed);
    expect_daylight_end(host_seconds(2002, 11, 3, 5, 59, 59), 1, host_seconds(2002, 11, 3, 11),
                        2002, 11, 3, 6);
}

TEST(WesternZone, LocalTimeAgreesWithTheHost) { EXPECT_EQ("", localtime_differs_from_host()); }

TEST(WesternZone, MkTimeAgreesWithTheHost) { EXPECT_EQ("", mktime_differs_from_host()); }

}  // namespace
