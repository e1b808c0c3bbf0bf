// The port library's error reporting: the error cell behind errno, fed from
// the platform's last-error value, and the error texts of perror.
#pragma once
#include "win32types.h"

extern "C" {
int *_errno(void);
void _wperror(const WCHAR *message);
}
void crt_perror(const char *message) __asm__("perror");

namespace port_errno {

// The error number of a platform error code.
int error_number_of(DWORD platform_error);
// The text of an error number; numbers outside 0-42 share "Unknown error".
const char *error_text(int error_number);

}  // namespace port_errno
