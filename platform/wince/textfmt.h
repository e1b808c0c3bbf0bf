// The platform's formatting routines. Conversions: d i u o x X c C s S p %,
// with flags "-+ 0#", width and precision (digits or *), and the sizes h, l,
// ll and I64. In a wide format %s and %c take wide text and %S and %C narrow
// text; in a narrow format the other way round; h forces narrow, l and w
// force wide. %n writes nothing.
#pragma once
#include <cstdarg>
#include <string>
#include <vector>

#include "win32types.h"

// wsprintfW writes at most this many units, the terminating 0 included.
#define WSPRINTF_LIMIT 1024

extern "C" {
int wvsprintfW(LPWSTR output, LPCWSTR format, va_list arguments);
int wsprintfW(LPWSTR output, LPCWSTR format, ...);
// At most `count` units, always terminated when count > 0; returns the units
// written before the 0, or -1 when the text was cut.
int _vsnwprintf(LPWSTR output, size_t count, LPCWSTR format, va_list arguments);
int _snwprintf(LPWSTR output, size_t count, LPCWSTR format, ...);
}

namespace wce {
// The whole formatted text, without terminating 0.
std::vector<WCHAR> FormatWide(LPCWSTR format, va_list arguments);
std::string FormatNarrow(LPCSTR format, va_list arguments);
}  // namespace wce
