// Formatting and standard-stream output of the layer, as the port library's
// error texts and time texts use them. Wide formats take "%s" as wide text
// and "%S" as narrow text, the platform's convention. The host's C library
// has functions called fprintf and fwprintf, so these carry a ce_ prefix.
#pragma once
#include <cstdarg>
#include "win32types.h"

extern "C" {
// Standard stream 0, 1 or 2; null for any other number.
void *_getstdfilex(int stream);
int ce_fprintf(void *stream, const char *format, ...);
int ce_fwprintf(void *stream, const WCHAR *format, ...);
// Writes at most count characters; when the text and its 0 fit, returns
// the characters written without the 0, otherwise -1 (the 0 may be missing).
int _snwprintf(WCHAR *buffer, size_t count, const WCHAR *format, ...);
int _vsnwprintf(WCHAR *buffer, size_t count, const WCHAR *format, va_list arguments);
}
