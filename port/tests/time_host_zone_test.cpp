// Port's local time in the host's zone, as the console sample shows it: no
// zone is set, so the layer hands port the host's (TZ as the test runs, and
// the system's zone data). ctest runs this program under TZ=Europe/Berlin and
// under TZ=UTC; the host's localtime_r is the reference, in years whose rules
// are those of today.
#include <gtest/gtest.h>
#include <time.h>

#include <string>

#include "time_test_reference.h"

namespace {

// The text of asctime for the host's local time.
std::string host_text(crt_time_t seconds) {
    const struct tm local = host_local(seconds);
    char text[32];
    strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y\n", &local);
    return text;
}

TEST(HostZone, LocalTimeAndCTimeAreTheHosts) {
    tzset();
    for (crt_time_t t = host_seconds(2024, 1, 1); t < host_seconds(2026, 1, 1); t += 3 * 3600 + 7) {
        ASSERT_EQ("", tm_difference(host_local(t), *crt::localtime(&t))) << "at " << t;
        ASSERT_EQ(host_text(t), crt::ctime(&t)) << "at " << t;
    }
}

// time reads the local clock and converts it back: the UTC seconds again.
TEST(HostZone, TimeIsTheUtcSecondsOfTheClock) {
    const SYSTEMTIME instants[] = {{2024, 1, 1, 15, 12, 0, 0, 0}, {2024, 7, 1, 15, 12, 30, 5, 0}};
    for (const SYSTEMTIME &utc : instants) {
        wce::FreezeSystemTime(&utc);
        EXPECT_EQ(
            host_seconds(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond),
            crt::time(nullptr));
    }
    wce::FreezeSystemTime(nullptr);
}

}  // namespace
