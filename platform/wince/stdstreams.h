// The platform's standard streams: standard input, output and error (0, 1, 2).
// Each has a handle on the console device and the console's device path;
// text written to one goes to the host's file descriptor of the same number.
#pragma once
#include "win32types.h"

typedef struct CeStream CESTREAM;

extern "C" {
// The stream for 0, 1 or 2; null for any other number.
CESTREAM *_getstdfilex(int number);
// The stream's handle; INVALID_HANDLE_VALUE for null.
HANDLE _fileno(CESTREAM *stream);
// The device path of standard stream `id` into path; *length is the room in
// characters on entry and the characters written (with the 0) on return.
// FALSE with ERROR_INSUFFICIENT_BUFFER (and the room needed in *length) when
// the path does not fit, ERROR_INVALID_PARAMETER for a bad id or pointer.
BOOL GetStdioPathW(DWORD id, LPWSTR path, LPDWORD length);

// Formatted text output to a stream (formats as in textfmt.h); wide text is
// written in UTF-8. The number of bytes written, or -1.
int ce_fprintf(CESTREAM *stream, LPCSTR format, ...);
int ce_fwprintf(CESTREAM *stream, LPCWSTR format, ...);
}
