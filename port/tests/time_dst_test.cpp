// A zone one hour east of UTC whose daylight saving (one hour more) starts
// on the last Sunday of March at 02:00 and ends on the last Sunday of
// October at 03:00 daylight time.
#include <gtest/gtest.h>
#include "time_test_host.h"
#include "time_test_port.h"
#include "time_test_zone.h"

namespace {

const bool zone_installed =
    install_zone(zone_of(-60, 0, zone_rule(10, 5, 0, 3), -60, zone_rule(3, 5, 0, 2)));

// The daylight period of a year in local standard time: from 02:00 on the
// last Sunday of March to 02:00 standard (03:00 daylight) on the last
// Sunday of October.
struct Period {
  crt_time_t start, end;
};

Period daylight_period(int year) {
  return Period{host_seconds(year, 3, last_weekday(year, 3, 0), 2),
                host_seconds(year, 10, last_weekday(year, 10, 0), 2)};
}

bool in_period(crt_time_t local_standard) {
  const Period period = daylight_period(host_utc(local_standard).tm_year + 1900);
  return local_standard >= period.start && local_standard < period.end;
}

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

// Around both changes of every year: the hour before, the change itself,
// a week inside and the day after.
TEST(DaylightZone, MkTimeFollowsTheRuleEveryYearFrom1902To2037) {
  for (int year = 1902; year <= 2037; ++year) {
    const Period period = daylight_period(year);
    const crt_time_t moments[] = {period.start - 1, period.start,     period.start + 7 * 86400,
                                  period.end - 1,   period.end,       period.end + 86400,
                                  period.start - 86400};
    for (crt_time_t local : moments) {
      crt_tm tm = port_tm_of(host_utc(local));
      const crt_time_t expected = local - 3600 - (in_period(local) ? 3600 : 0);
      ASSERT_EQ(expected, crt::mktime(&tm)) << year << " local " << local;
    }
  }
}

TEST(DaylightZone, LocalTimeFollowsTheRuleFrom1970To2037) {
  for (crt_time_t t : sample_instants()) {
    if (t + 7200 >= host_seconds(2038, 1, 1)) continue;  // the rule of 2038 is past 32 bits
    const crt_time_t standard = t + 3600;
    const crt_time_t local = standard + (in_period(standard) ? 3600 : 0);
    ASSERT_EQ("", tm_difference(host_utc(local), *crt::localtime(&t))) << "at " << t;
  }
}

}  // namespace
