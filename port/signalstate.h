// Process-wide signal state of the port library: the signal slots, the
// exception table and the floating-point code, shared by signal, raise,
// abort, _XcptFilter and the delivery of SIGINT.
#pragma once
#include "signalapi.h"

namespace port {

struct ExceptionEntry {
    DWORD code;
    int signal;
    crt::SignalHandler handler;
};

constexpr size_t kExceptionEntries = 10;
constexpr size_t kFirstFloatEntry = 3;  // the seven floating-point entries follow
constexpr int kFirstFloatingPointCode = 140;

// The slot of SIGINT, SIGBREAK, SIGABRT or SIGTERM; null for any other signal.
crt::SignalHandler *SignalSlot(int signal);
ExceptionEntry *ExceptionTable();
// The first exception-table entry for the signal; null when it has none.
ExceptionEntry *FirstEntryFor(int signal);
int &FloatingPointCode();

// Calls a routine handler: SIGFPE handlers take the floating-point code too.
void CallHandler(crt::SignalHandler handler, int signal);
bool IsRoutine(crt::SignalHandler handler);

// The process ends with exit code 3 after its exit-time routines.
[[noreturn]] void AbnormalExit();

// The console control handler that signal installs for SIGINT and SIGBREAK.
BOOL SignalControlHandler(DWORD event);

// Sets the C run-time error number (when the library's error cell is there).
void SetErrorNumber(int number);

}  // namespace port
