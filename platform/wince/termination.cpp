#include "termination.h"

#include <unistd.h>

#include <cstdlib>

#include "handles.h"
#include "lasterror.h"

extern "C" void ExitProcess(UINT exit_code) { std::exit(static_cast<int>(exit_code)); }

extern "C" BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  _exit(static_cast<int>(exit_code));
}
