/*
 * Plain thread-local storage, so neither call takes a lock.
 */
#include "lasterror.h"

namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
}

extern "C" DWORD GetLastError(void) { return last_error; }

extern "C" void SetLastError(DWORD error) { last_error = error; }
