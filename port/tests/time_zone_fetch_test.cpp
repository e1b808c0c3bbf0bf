// The zone record is fetched on first need: while the platform cannot give
// it, both offsets are 0 and the next call asks again; once fetched it is
// kept for the life of the process.
#include <gtest/gtest.h>
#include "time_test_host.h"
#include "time_test_port.h"
#include "time_test_zone.h"

namespace {

TEST(ZoneFetch, FailedFetchGivesUtcAndIsRetriedThenKept) {
    wce::FailTimeZoneFetch(true);
    ASSERT_TRUE(install_zone(zone_of(-60, 0, SYSTEMTIME{}, 0, SYSTEMTIME{})));
    const crt_time_t epoch = 0;
    EXPECT_EQ(0, crt::localtime(&epoch)->tm_hour);
    crt_tm tm = port_tm_of(host_utc(3600));
    EXPECT_EQ(3600, crt::mktime(&tm));

    wce::FailTimeZoneFetch(false);
    EXPECT_EQ(1, crt::localtime(&epoch)->tm_hour);
    EXPECT_EQ(0, crt::mktime(&tm));

    // Later changes of the platform's zone are not seen.
    ASSERT_TRUE(install_zone(zone_of(-120, 0, SYSTEMTIME{}, 0, SYSTEMTIME{})));
    EXPECT_EQ(1, crt::localtime(&epoch)->tm_hour);
}

}  // namespace
