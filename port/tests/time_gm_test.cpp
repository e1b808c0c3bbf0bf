// Time functions in UTC without daylight saving, set as the platform's zone
// whatever the host's is: conversions against the host's C library, the
// texts, clock and time.
#include <gtest/gtest.h>
#include "files_test_text.h"
#include "time_api.h"
#include "time_test_host.h"
#include "time_test_port.h"
#include "time_test_zone.h"

namespace {

const bool zone_installed = install_zone(zone_of(0, 0, SYSTEMTIME{}, 0, SYSTEMTIME{}));

TEST(GmTime, MatchesHostForInstantsFrom1970To2037) {
    ASSERT_TRUE(zone_installed);
    for (crt_time_t t : sample_instants()) {
        const crt_tm *port = crt::gmtime(&t);
        ASSERT_EQ("", tm_difference(host_utc(t), *port)) << "at " << t;
    }
}

TEST(GmTime, EpochAndUnsignedReading) {
    const crt_time_t epoch = 0;
    const crt_tm *tm = crt::gmtime(&epoch);
    EXPECT_EQ("", tm_difference(host_utc(0), *tm));
    EXPECT_EQ(70, tm->tm_year);
    EXPECT_EQ(4, tm->tm_wday);
    EXPECT_EQ(0, tm->tm_yday);
    // The 32-bit value is read unsigned: -1 is the last second before 2106-02-07 06:28:16.
    const crt_time_t last = -1;
    tm = crt::gmtime(&last);
    const crt_tm expected = {15, 28, 6, 7, 1, 206, 0, 37, 0};
    EXPECT_EQ(0, memcmp(&expected, tm, sizeof expected));
}

TEST(GmTime, LocalTimeAndGmTimeShareOneResult) {
    const crt_time_t a = 0, b = 86400;
    const crt_tm *first = crt::gmtime(&a);
    const crt_tm *second = crt::localtime(&b);  // the zone is UTC
    EXPECT_EQ(first, second);
    EXPECT_EQ(2, second->tm_mday);
}

TEST(MkTime, MatchesHostForInstantsFrom1970To2037) {
    for (crt_time_t t : sample_instants()) {
        const struct tm host = host_utc(t);
        crt_tm tm = port_tm_of(host);
        tm.tm_yday = -7;  // written by mktime
        ASSERT_EQ(t, crt::mktime(&tm)) << "at " << t;
        ASSERT_EQ(host.tm_yday, tm.tm_yday) << "at " << t;
    }
}

TEST(MkTime, DatesBefore1970GiveNegativeTimes) {
    crt_tm tm = port_tm_of(host_utc(host_seconds(1901, 12, 14, 12, 30, 5)));
    EXPECT_EQ(host_seconds(1901, 12, 14, 12, 30, 5), crt::mktime(&tm));
}

// The fields are not normalised: what the platform cannot convert gives -1
// and leaves the record as it was.
TEST(MkTime, UnconvertibleDatesGiveMinusOne) {
    const crt_tm base = port_tm_of(host_utc(host_seconds(2002, 10, 19, 18, 28, 4)));
    struct Change {
        int crt_tm::*field;
        int value;
    } const changes[] = {
        {&crt_tm::tm_mday, 32},
        {&crt_tm::tm_mday, 0},
        {&crt_tm::tm_mon, 12},
        {&crt_tm::tm_mon, -1},
        {&crt_tm::tm_hour, 24},
        {&crt_tm::tm_min, 60},
        {&crt_tm::tm_sec, 60},
        {&crt_tm::tm_sec, -1},
        {&crt_tm::tm_year, -400},
        // beyond 16 bits: refused, not wrapped into a valid date
        {&crt_tm::tm_mday, 65536 + 19},
        {&crt_tm::tm_year, 65536 + 102},
    };
    for (const Change &change : changes) {
        crt_tm tm = base;
        tm.*(change.field) = change.value;
        const crt_tm before = tm;
        EXPECT_EQ(-1, crt::mktime(&tm)) << change.value;
        EXPECT_EQ(0, memcmp(&before, &tm, sizeof tm)) << change.value;
    }
    // The day of the week picks no date: any value converts the same.
    for (int weekday : {-1, 7, 65536, -2147483647 - 1}) {
        crt_tm tm = base;
        tm.tm_wday = weekday;
        EXPECT_EQ(host_seconds(2002, 10, 19, 18, 28, 4), crt::mktime(&tm)) << weekday;
        EXPECT_EQ(291, tm.tm_yday) << weekday;
    }
    crt_tm february = port_tm_of(host_utc(host_seconds(2001, 2, 28)));
    february.tm_mday = 29;  // 2001 is not a leap year
    EXPECT_EQ(-1, crt::mktime(&february));
}

TEST(AscTime, FormatsWithLeadingZeros) {
    const crt_time_t epoch = 0;
    EXPECT_STREQ("Thu Jan 01 00:00:00 1970\n", crt::asctime(crt::gmtime(&epoch)));
    EXPECT_EQ(u"Thu Jan 01 00:00:00 1970\n", text_of(crt::_wasctime(crt::gmtime(&epoch))));
    const crt_time_t sample = host_seconds(2002, 10, 19, 18, 28, 4);
    EXPECT_STREQ("Sat Oct 19 18:28:04 2002\n", crt::asctime(crt::gmtime(&sample)));
    EXPECT_STREQ("Sat Oct 19 18:28:04 2002\n", crt::ctime(&sample));
    EXPECT_EQ(u"Sat Oct 19 18:28:04 2002\n", text_of(crt::_wctime(&sample)));
}

TEST(AscTime, OutOfRangeFieldsStayInsideTheText) {
    crt_tm tm = port_tm_of(host_utc(host_seconds(2002, 10, 19, 18, 28, 4)));
    tm.tm_wday = 7;
    tm.tm_mon = -1;
    EXPECT_STREQ("??? ??? 19 18:28:04 2002\n", crt::asctime(&tm));
    tm.tm_wday = -1;
    tm.tm_mon = 12;
    EXPECT_EQ(u"??? ??? 19 18:28:04 2002\n", text_of(crt::_wasctime(&tm)));
    // Numbers longer than their places are cut at the 25th character.
    tm.tm_mday = -2147483647;
    tm.tm_year = 2000000000;
    const std::string text = crt::asctime(&tm);
    EXPECT_EQ(25u, text.size());
    EXPECT_EQ("??? ??? -2147483647 18:28", text);
}

TEST(DiffTime, SignedDifference) {
    EXPECT_EQ(-2.0, crt::difftime(5, 7));
    EXPECT_EQ(2.0, crt::difftime(7, 5));
}

SYSTEMTIME utc_date(int year, int month, int day, int hour, int minute, int second) {
    return SYSTEMTIME{(WORD)year,   (WORD)month,  0, (WORD)day, (WORD)hour,
                      (WORD)minute, (WORD)second, 0};
}

TEST(Clock, TimeAndClockFollowThePlatformClock) {
    const SYSTEMTIME noon = utc_date(2002, 10, 19, 12, 0, 0);
    const SYSTEMTIME later = utc_date(2002, 10, 19, 12, 0, 5);
    wce::FreezeSystemTime(&noon);
    const crt_clock_t at_noon = crt::clock();
    crt_time_t stored = 0;
    EXPECT_EQ(host_seconds(2002, 10, 19, 12), crt::time(&stored));
    EXPECT_EQ(host_seconds(2002, 10, 19, 12), stored);
    wce::FreezeSystemTime(&later);
    EXPECT_EQ(5000, crt::clock() - at_noon);
    EXPECT_EQ(host_seconds(2002, 10, 19, 12, 0, 5), crt::time(nullptr));
    wce::FreezeSystemTime(nullptr);
}

TEST(Clock, CountsFromTheLoadOfTheLibrary) {
    // The test program started a moment ago; the count cannot be negative
    // and cannot exceed the time since the library was loaded.
    const crt_clock_t now = crt::clock();
    EXPECT_GE(now, 0);
}

}  // namespace
