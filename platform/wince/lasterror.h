// The platform's last-error value: one per thread, 0 when the thread starts.
#pragma once
#include "win32types.h"

#define ERROR_SUCCESS                0
#define ERROR_FILE_NOT_FOUND         2
#define ERROR_PATH_NOT_FOUND         3
#define ERROR_TOO_MANY_OPEN_FILES    4
#define ERROR_ACCESS_DENIED          5
#define ERROR_INVALID_HANDLE         6
#define ERROR_NOT_ENOUGH_MEMORY      8
#define ERROR_GEN_FAILURE            31
#define ERROR_NOT_SUPPORTED          50
#define ERROR_FILE_EXISTS            80
#define ERROR_INVALID_PARAMETER      87
#define ERROR_CALL_NOT_IMPLEMENTED   120
#define ERROR_INSUFFICIENT_BUFFER    122
#define ERROR_MOD_NOT_FOUND          126
#define ERROR_PROC_NOT_FOUND         127
#define ERROR_ALREADY_EXISTS         183
#define ERROR_NO_UNICODE_TRANSLATION 1113

extern "C" {
// Meaningful only after a call has reported failure: a successful LocalAlloc, for one, leaves an
// older value in place.
DWORD GetLastError(void);
// Cleanup can overwrite a value the caller still needs, so save and restore it around such work,
// as ~ChildProcess does.
void SetLastError(DWORD error);
}
