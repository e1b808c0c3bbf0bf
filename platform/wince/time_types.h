// Time records of the Windows CE platform: the date record, the 64-bit
// instant and the time-zone record, as the core library hands them over.
#pragma once
#include "win32types.h"

// A calendar date and time of day; every field is 16 bits.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;      // 1-12
    WORD wDayOfWeek;  // 0-6, Sunday 0
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// 100-nanosecond intervals since 1601-01-01 00:00:00, low word first.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// UTC = local time + Bias (minutes). A date whose wYear is 0 is a yearly
// rule: month, week in wDay (1-5, 5 the last), wDayOfWeek and time of day.
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};

#define TIME_ZONE_ID_UNKNOWN  0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID  0xFFFFFFFFu

inline uint64_t filetime_value(const FILETIME &ft) {
    return (uint64_t)ft.dwHighDateTime << 32 | ft.dwLowDateTime;
}

inline FILETIME filetime_of(uint64_t value) { return FILETIME{(DWORD)value, (DWORD)(value >> 32)}; }
