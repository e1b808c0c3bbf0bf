// The platform's code page and its conversions between narrow (multibyte)
// and wide (16-bit) text.
#pragma once
#include "win32types.h"

#define CP_ACP     0u
#define CP_OEMCP   1u
#define CP_WESTERN 1252u
#define CP_UTF8    65001u

extern "C" {
// The current code page: 1252 (Western).
UINT GetACP(void);

// Win32 conventions: a source length of -1 converts up to and including the
// terminating 0; a destination size of 0 returns the size needed. Returns the
// number of units written, or 0 with ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER or ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_length,
                        LPWSTR destination, int destination_size);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_length,
                        LPSTR destination, int destination_size, LPCSTR default_char,
                        BOOL *used_default_char);
}
