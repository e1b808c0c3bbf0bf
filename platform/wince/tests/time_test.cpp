// The layer's calendar conversions, its clock and the local time its zone
// record gives.
#include <gtest/gtest.h>
#include "lasterror.h"
#include "time_api.h"

namespace {

// Values are narrowed to WORD without a check, so impossible dates such as month 13 reach the
// conversions as they are. The weekday stays 0, since the conversion to an instant does not read
// it.
SYSTEMTIME date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                int millisecond = 0) {
    return SYSTEMTIME{(WORD)year,   (WORD)month,      0, (WORD)day, (WORD)hour, (WORD)minute,
                      (WORD)second, (WORD)millisecond};
}

// On failure *instant keeps its old value, so callers must test the result before they use it.
bool instant_of(const SYSTEMTIME &when, uint64_t *instant) {
    FILETIME value;
    if (!SystemTimeToFileTime(&when, &value)) return false;
    *instant = filetime_value(value);
    return true;
}

// A failed conversion is recorded with its instant but does not stop the caller, which then goes
// on with the date as it stands.
SYSTEMTIME date_of(uint64_t instant) {
    const FILETIME value = filetime_of(instant);
    SYSTEMTIME out = {};
    EXPECT_TRUE(FileTimeToSystemTime(&value, &out)) << instant;
    return out;
}

// The weekday is left out: date() leaves it 0 while FileTimeToSystemTime fills it in, so equal
// dates would differ there.
bool same_date(const SYSTEMTIME &a, const SYSTEMTIME &b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

TEST(Calendar, Anchors) {
    uint64_t instant;
    ASSERT_TRUE(instant_of(date(1601, 1, 1), &instant));
    EXPECT_EQ(0u, instant);
    ASSERT_TRUE(instant_of(date(1970, 1, 1), &instant));
    // Instants count units of 100 ns from 1601-01-01; 134774 days of 864000000000 units each give
    // this number.
    EXPECT_EQ(116444736000000000ull, instant);
    EXPECT_EQ(4, date_of(instant).wDayOfWeek);  // a Thursday
    ASSERT_TRUE(instant_of(date(2002, 10, 19, 18, 28, 4, 5), &instant));
    EXPECT_EQ(6, date_of(instant).wDayOfWeek);  // a Saturday
    // 5 ms are 5 * 10000 units, the remainder below a whole second of 10000000 units.
    EXPECT_EQ(50000u, instant % 10000000);
}

TEST(Calendar, EveryDayFrom1601To2400RoundTripsAndFollowsTheDayBefore) {
    uint64_t previous = 0;
    int previous_weekday = 0;  // 1600-12-31 was a Sunday
    for (int year = 1601; year <= 2400; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                uint64_t instant;
                // At noon the way back has to split off hours too, and neighbouring noons are
                // still exactly one day apart.
                const SYSTEMTIME when = date(year, month, day, 12);
                // The conversion itself decides which days exist, so no table of month lengths is
                // needed. A real day refused by mistake shows up as a gap of two days at the next
                // accepted one.
                if (!instant_of(when, &instant)) continue;  // days past the month's end
                const SYSTEMTIME back = date_of(instant);
                ASSERT_TRUE(same_date(when, back)) << year << "-" << month << "-" << day;
                // The first day has no day before it: its noon is instant 432000000000, half a day
                // after 0.
                if (year > 1601 || month > 1 || day > 1) {
                    ASSERT_EQ(864000000000ull, instant - previous)
                        << year << "-" << month << "-" << day;
                }
                ASSERT_EQ((previous_weekday + 1) % 7, back.wDayOfWeek)
                    << year << "-" << month << "-" << day;
                previous = instant;
                previous_weekday = back.wDayOfWeek;
            }
        }
    }
}

// Each date breaks one limit. 1900 and 2100 are divisible by 100 but not by 400 and have no 29
// February, while 2000, accepted below, has one.
TEST(Calendar, RejectsWhatIsOutOfRange) {
    const SYSTEMTIME bad[] = {
        date(1600, 12, 31),      date(30828, 1, 1),          date(1900, 2, 29),
        date(2100, 2, 29),       date(2001, 4, 31),          date(2001, 13, 1),
        date(2001, 0, 1),        date(2001, 1, 0),           date(2001, 1, 1, 24),
        date(2001, 1, 1, 0, 60), date(2001, 1, 1, 0, 0, 60), date(2001, 1, 1, 0, 0, 0, 1000)};
    for (const SYSTEMTIME &when : bad) {
        uint64_t instant;
        // Cleared for each date, so that an error left by the one before cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(instant_of(when, &instant))
            << when.wYear << "-" << when.wMonth << "-" << when.wDay;
        EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    }
    uint64_t instant;
    EXPECT_TRUE(instant_of(date(2000, 2, 29), &instant));
    EXPECT_TRUE(instant_of(date(30827, 12, 31, 23, 59, 59, 999), &instant));
    // The lowest instant with the top bit set, which FileTimeToSystemTime refuses.
    const FILETIME too_late = filetime_of(0x8000000000000000ull);
    SYSTEMTIME out;
    EXPECT_FALSE(FileTimeToSystemTime(&too_late, &out));
}

// The clock is released again before returning, so a freeze made by the caller does not outlast
// this call.
SYSTEMTIME local_at(const SYSTEMTIME &utc) {
    wce::FreezeSystemTime(&utc);
    SYSTEMTIME local = {};
    GetLocalTime(&local);
    wce::FreezeSystemTime(nullptr);
    return local;
}

// Biases are minutes to add to local time to get UTC: -60 in winter and -60 + -60 = -120 in
// summer. Year 0 makes a date a yearly rule, in which day 5 means the last such weekday of the
// month.
TIME_ZONE_INFORMATION central_european() {
    TIME_ZONE_INFORMATION zone = {};
    zone.Bias = -60;
    zone.StandardDate = SYSTEMTIME{0, 10, 0, 5, 3, 0, 0, 0};  // last Sunday of October, 03:00
    zone.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 2, 0, 0, 0};   // last Sunday of March, 02:00
    zone.DaylightBias = -60;
    return zone;
}

// The changes as the platform makes them: at 02:00 standard time the clock
// goes to 03:00; at 03:00 daylight time it goes back to 02:00.
TEST(LocalTime, FollowsTheZoneRecord) {
    const TIME_ZONE_INFORMATION zone = central_european();
    ASSERT_TRUE(SetTimeZoneInformation(&zone));
    // The pairs for March and October lie one second apart in UTC, on either side of a change. In
    // October 00:59:59 UTC is 02:59:59 local, and the next second shows 02:00:00 again.
    const struct {
        SYSTEMTIME utc, local;
    } cases[] = {
        {date(2024, 1, 15, 12), date(2024, 1, 15, 13)},
        {date(2024, 7, 15, 12), date(2024, 7, 15, 14)},
        {date(2024, 3, 31, 0, 59, 59), date(2024, 3, 31, 1, 59, 59)},
        {date(2024, 3, 31, 1), date(2024, 3, 31, 3)},
        {date(2024, 10, 27, 0, 59, 59), date(2024, 10, 27, 2, 59, 59)},
        {date(2024, 10, 27, 1), date(2024, 10, 27, 2)},
    };
    for (const auto &c : cases) {
        const SYSTEMTIME local = local_at(c.utc);
        EXPECT_TRUE(same_date(c.local, local))
            << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour << " gave " << local.wHour;
    }
    TIME_ZONE_INFORMATION fetched;
    const SYSTEMTIME july = date(2024, 7, 15, 12), january = date(2024, 1, 15, 12);
    wce::FreezeSystemTime(&july);
    EXPECT_EQ(TIME_ZONE_ID_DAYLIGHT, GetTimeZoneInformation(&fetched));
    EXPECT_EQ(-60, fetched.DaylightBias);
    wce::FreezeSystemTime(&january);
    EXPECT_EQ(TIME_ZONE_ID_STANDARD, GetTimeZoneInformation(&fetched));
    wce::FreezeSystemTime(nullptr);

    wce::FailTimeZoneFetch(true);
    EXPECT_EQ(TIME_ZONE_ID_INVALID, GetTimeZoneInformation(&fetched));
    wce::FailTimeZoneFetch(false);
    // With month 0 in both change dates the record has no daylight time, so the July instant comes
    // back unchanged.
    const TIME_ZONE_INFORMATION utc = {};
    ASSERT_TRUE(SetTimeZoneInformation(&utc));
    EXPECT_EQ(TIME_ZONE_ID_UNKNOWN, GetTimeZoneInformation(&fetched));
    EXPECT_TRUE(same_date(date(2024, 7, 15, 12), local_at(date(2024, 7, 15, 12))));
}

}  // namespace
