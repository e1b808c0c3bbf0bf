// Ending the own process.
#pragma once
#include "win32types.h"

extern "C" {
// Ends the process with the exit code after its exit-time routines have run.
[[noreturn]] void ExitProcess(UINT exit_code);
// For the current process (GetCurrentProcess()): ends it at once, without
// exit-time routines. Any other handle: FALSE with ERROR_INVALID_HANDLE.
BOOL TerminateProcess(HANDLE process, UINT exit_code);
}

namespace wce {
// A routine TerminateProcess runs before the process ends at once (the
// terminal console puts the terminal back); one, set by the layer.
void SetImmediateExitRoutine(void (*routine)());
}  // namespace wce
