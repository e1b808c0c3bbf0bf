// A zone ten hours east of UTC (bias -570 and standard bias -30) in the
// southern hemisphere: daylight saving, one hour more (daylight bias -90),
// starts on the first Saturday of October at 02:00 and ends on the first
// Sunday of April at 03:00 daylight time, 02:00 standard time.
#include <gtest/gtest.h>
#include "time_test_reference.h"

namespace {

const bool zone_installed = install_zone_and_host_rule(
    zone_of(-570, -30, zone_rule(4, 1, 0, 3), -90, zone_rule(10, 1, 6, 2)),
    "XST-10XDT,M10.1.6/2,M4.1.0/3");

TEST(SouthernZone, JanuaryIsDaylightAndJulyIsNot) {
    ASSERT_TRUE(zone_installed);
    crt_tm january = port_tm_of(host_utc(host_seconds(2002, 1, 15, 12)));
    EXPECT_EQ(host_seconds(2002, 1, 15, 12) - 39600, crt::mktime(&january));
    crt_tm july = port_tm_of(host_utc(host_seconds(2002, 7, 15, 12)));
    EXPECT_EQ(host_seconds(2002, 7, 15, 12) - 36000, crt::mktime(&july));
}

// 7 April 2002, the first Sunday of April: daylight saving ends at 03:00
// daylight time, 16:00 UTC of the day before; the afternoon is standard time.
TEST(SouthernZone, DaylightSavingEndsAtThreeInTheMorning) {
    expect_daylight_end(host_seconds(2002, 4, 6, 15, 59, 59), 2, host_seconds(2002, 4, 7, 4), 2002,
                        4, 7, 14);
}

TEST(SouthernZone, LocalTimeAgreesWithTheHost) { EXPECT_EQ("", localtime_differs_from_host()); }

TEST(SouthernZone, MkTimeAgreesWithTheHost) { EXPECT_EQ("", mktime_differs_from_host()); }

}  // namespace
