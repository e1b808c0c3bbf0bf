// The zone record is fetched on first need: while the platform cannot give
// it, both offsets are 0 and the next call asks again; once fetched it is
// kept for the life of the process.
#include <gtest/gtest.h>
#include "time_test_host.h"
#include "time_test_zone.h"

namespace {

TEST(ZoneFetch, FailedFetchGivesUtcAndIsRetriedThenKept) {
  wince_time_zone_failing(TRUE);
  ASSERT_TRUE(install_zone(zone_of(-60, 0, SYSTEMTIME{}, 0, SYSTEMTIME{})));
  const crt_time_t epoch = 0;
  EXPECT_EQ(0, crt_localtime(&epoch)->tm_hour);
  crt_tm tm = port_tm_of(host_utc(3600));
  EXPECT_EQ(3600, crt_mktime(&tm));

  wince_time_zone_failing(FALSE);
  EXPECT_EQ(1, crt_localtime(&epoch)->tm_hour);
  EXPECT_EQ(0, crt_mktime(&tm));

  // Later changes of the platform's zone are not seen.
  ASSERT_TRUE(install_zone(zone_of(-120, 0, SYSTEMTIME{}, 0, SYSTEMTIME{})));
  EXPECT_EQ(1, crt_localtime(&epoch)->tm_hour);
}

}  // namespace
