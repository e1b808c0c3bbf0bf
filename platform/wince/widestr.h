// Wide (16-bit) string routines of the platform.
#pragma once
#include "win32types.h"

extern "C" {
int lstrlenW(LPCWSTR text);                                      // 0 for null
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size);  // always terminated when size > 0
int lstrcmpW(LPCWSTR left, LPCWSTR right);                       // ordinal comparison
}
