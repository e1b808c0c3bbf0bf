// The port library's C run-time time functions. The platform's time_t is
// 32 bits and its struct tm nine ints; the host's C library has functions
// of the same names with other types, so the C++ names here carry a crt_
// prefix and the assembler label gives the exported name.
#pragma once
#include "win32types.h"

typedef int32_t crt_time_t;
typedef int32_t crt_clock_t;

struct crt_tm {
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;   // 0-11
    int tm_year;  // years since 1900
    int tm_wday;  // 0-6, Sunday 0
    int tm_yday;  // 0-365
    int tm_isdst;
};

crt_time_t crt_time(crt_time_t *timer) __asm__("time");
crt_clock_t crt_clock(void) __asm__("clock");
double crt_difftime(crt_time_t t1, crt_time_t t0) __asm__("difftime");
crt_time_t crt_mktime(crt_tm *tm) __asm__("mktime");
crt_tm *crt_gmtime(const crt_time_t *timer) __asm__("gmtime");
crt_tm *crt_localtime(const crt_time_t *timer) __asm__("localtime");
char *crt_asctime(const crt_tm *tm) __asm__("asctime");
char *crt_ctime(const crt_time_t *timer) __asm__("ctime");

extern "C" {
WCHAR *_wasctime(const crt_tm *tm);
WCHAR *_wctime(const crt_time_t *timer);
}
