// Last-error value of the calling thread (stands in until the layer's own
// thread services provide it).
#include "files_api.h"

namespace {
thread_local DWORD last_error;
}

DWORD GetLastError(void) { return last_error; }
void SetLastError(DWORD error) { last_error = error; }
