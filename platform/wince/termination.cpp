/*
 * Ends the own process in two ways: std::exit, which runs the exit-time routines, or _exit,
 * preceded by at most the one routine held in an atomic pointer.
 */
#include "termination.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "handles.h"
#include "lasterror.h"

namespace {
std::atomic<void (*)()> immediate_exit_routine{nullptr};
}  // namespace

void wce::SetImmediateExitRoutine(void (*routine)()) { immediate_exit_routine = routine; }

extern "C" void ExitProcess(UINT exit_code) { std::exit(static_cast<int>(exit_code)); }

extern "C" BOOL TerminateProcess(HANDLE process, UINT exit_code) {
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Null until a routine is set; one load serves check and call.
    if (void (*routine)() = immediate_exit_routine.load()) routine();
    _exit(static_cast<int>(exit_code));
}
