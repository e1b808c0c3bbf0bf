// A zone ten hours east of UTC (bias -570 and standard bias -30) in the
// southern hemisphere: daylight saving, one hour more (daylight bias -90),
// starts on the first Saturday of October at 02:00 and ends on the first
// Sunday of April at 03:00, a time the library moves by the zone offset
// (-36000 s) and wraps into the day: 16:59:59.999.
#include <gtest/gtest.h>
#include "time_test_host.h"
#include "time_test_port.h"
#include "time_test_zone.h"

namespace {

const bool zone_installed =
    install_zone(zone_of(-570, -30, zone_rule(4, 1, 0, 3), -90, zone_rule(10, 1, 6, 2)));

constexpr int zone_seconds = 36000;
constexpr int end_of_daylight_ms = 61199999;

bool in_daylight(crt_time_t local) {
  const struct tm date = host_utc(local);
  const int year = date.tm_year + 1900;
  const int start_day = host_utc(host_seconds(year, 10, first_weekday(year, 10, 6))).tm_yday;
  const int end_day = host_utc(host_seconds(year, 4, first_weekday(year, 4, 0))).tm_yday;
  const int64_t ms = ((date.tm_hour * 60 + date.tm_min) * 60 + date.tm_sec) * 1000LL;
  if (date.tm_yday == start_day) return ms >= 2 * 3600 * 1000;
  if (date.tm_yday == end_day) return ms < end_of_daylight_ms;
  return date.tm_yday < end_day || date.tm_yday > start_day;
}

TEST(SouthernZone, MkTimeAroundBothChangesFrom1902To2037) {
  ASSERT_TRUE(zone_installed);
  for (int year = 1902; year <= 2037; ++year) {
    const crt_time_t start = host_seconds(year, 10, first_weekday(year, 10, 6), 2);
    const crt_time_t end_day = host_seconds(year, 4, first_weekday(year, 4, 0));
    const crt_time_t moments[] = {start - 1,        start,
                                  start - 86400,    start + 86400,
                                  end_day + 61199,  end_day + 61200,
                                  end_day - 86400,  end_day + 86400,
                                  host_seconds(year, 7, 1, 12), host_seconds(year, 1, 15, 12)};
    for (crt_time_t local : moments) {
      crt_tm tm = port_tm_of(host_utc(local));
      const crt_time_t expected = local - zone_seconds - (in_daylight(local) ? 3600 : 0);
      ASSERT_EQ(expected, crt::mktime(&tm)) << year << " local " << local;
    }
  }
}

TEST(SouthernZone, JanuaryIsDaylightAndJulyIsNot) {
  crt_tm january = port_tm_of(host_utc(host_seconds(2002, 1, 15, 12)));
  EXPECT_EQ(host_seconds(2002, 1, 15, 12) - 39600, crt::mktime(&january));
  crt_tm july = port_tm_of(host_utc(host_seconds(2002, 7, 15, 12)));
  EXPECT_EQ(host_seconds(2002, 7, 15, 12) - 36000, crt::mktime(&july));
}

TEST(SouthernZone, LocalTimeFollowsTheRuleFrom1970To2037) {
  const std::vector<crt_time_t> instants = sample_instants();
  for (size_t i = 0; i < instants.size(); i += 3) {
    const crt_time_t t = instants[i];
    if (t + 40000 >= host_seconds(2038, 1, 1)) continue;  // the rule of 2038 is past 32 bits
    const crt_time_t standard = t + zone_seconds;
    const crt_time_t local = standard + (in_daylight(standard) ? 3600 : 0);
    ASSERT_EQ("", tm_difference(host_utc(local), *crt::localtime(&t))) << "at " << t;
  }
}

}  // namespace
