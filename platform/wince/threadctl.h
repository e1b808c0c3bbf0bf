// Threads of the platform: creation, identity, suspension and register context.
// A thread identity (GetCurrentThreadId, or the id CreateThread reports) is
// also a handle on the thread, as on the platform.
#pragma once
#include "win32types.h"

// The register context of an ARM thread.
#define CONTEXT_ARM     0x00000040u
#define CONTEXT_CONTROL (CONTEXT_ARM | 0x1u)  // Sp, Lr, Pc, Psr
#define CONTEXT_INTEGER (CONTEXT_ARM | 0x2u)  // R0 to R12
#define CONTEXT_FULL    (CONTEXT_CONTROL | CONTEXT_INTEGER)

#define PSR_THUMB_BIT 0x00000020u

struct CONTEXT {
    DWORD ContextFlags;
    DWORD R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12;
    DWORD Sp;
    DWORD Lr;
    DWORD Pc;
    DWORD Psr;
};

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define STILL_ACTIVE   0x00000103u
#define SUSPEND_FAILED 0xFFFFFFFFu

// The process a thread is in while it runs a driver's code (see GetThreadActiveProcess).
#define DRIVER_PROCESS_HANDLE ((HANDLE)(uintptr_t)0x44)

extern "C" {
// Creation flags must be 0. The handle, or null with the last error set.
HANDLE CreateThread(LPVOID security, DWORD stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id);
DWORD GetCurrentThreadId(void);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
// The previous suspend count, or SUSPEND_FAILED with the last error set. A
// thread cannot suspend itself (ERROR_INVALID_PARAMETER).
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);
// The registers of a suspended thread, as it will go on when resumed. The
// context flags choose CONTEXT_CONTROL and/or CONTEXT_INTEGER.
BOOL GetThreadContext(HANDLE thread, CONTEXT *context);
BOOL SetThreadContext(HANDLE thread, const CONTEXT *context);
// The process whose code the thread runs at this moment: GetCurrentProcess()
// normally, DRIVER_PROCESS_HANDLE while it is inside DeviceIoControl; null
// for an unknown thread.
HANDLE GetThreadActiveProcess(HANDLE thread);
void Sleep(DWORD milliseconds);
}

#include <vector>

namespace wce {
// Test control: waits until every thread made by CreateThread has ended and
// returns the exit codes of those that ended since the last call, in order.
std::vector<DWORD> WaitForCreatedThreads();

// While one exists, the calling thread counts as running in the driver's process.
class CallIntoOtherProcess {
public:
    CallIntoOtherProcess();
    ~CallIntoOtherProcess();
    CallIntoOtherProcess(const CallIntoOtherProcess &) = delete;
    CallIntoOtherProcess &operator=(const CallIntoOtherProcess &) = delete;
};

// While one exists, the calling thread counts as running in its own process
// again: a driver waiting for input lets the thread be stopped and
// redirected there (a signal handler may run on it) as if it waited at home.
class BackInOwnProcess {
public:
    BackInOwnProcess();
    ~BackInOwnProcess();
    BackInOwnProcess(const BackInOwnProcess &) = delete;
    BackInOwnProcess &operator=(const BackInOwnProcess &) = delete;

private:
    int foreign_calls_;
};

// How often SuspendThread has stopped the calling thread so far; a wait
// that sees it change knows it was interrupted.
unsigned TimesStopped();
}  // namespace wce
