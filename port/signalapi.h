// The C signal interface of the port library: the platform's signal numbers,
// handler values and the types of the exports (signal, raise, abort,
// _XcptFilter). The exports' names are the host's too, so this header gives
// their types, not declarations.
#pragma once
#include "win32types.h"

namespace crt {

constexpr int kSigInt = 2;
constexpr int kSigIll = 4;
constexpr int kSigFpe = 8;
constexpr int kSigSegv = 11;
constexpr int kSigTerm = 15;
constexpr int kSigBreak = 21;
constexpr int kSigAbrt = 22;

// A handler takes the signal number; a SIGFPE handler also takes the
// floating-point code.
typedef void (*SignalHandler)(int);
typedef void (*FpeHandler)(int, int);

// Handler values with a meaning of their own.
inline SignalHandler HandlerValue(uintptr_t value) {
    return reinterpret_cast<SignalHandler>(value);
}
inline SignalHandler DefaultAction() { return HandlerValue(0); }
inline SignalHandler Ignore() { return HandlerValue(1); }
inline SignalHandler SignalError() { return HandlerValue(static_cast<uintptr_t>(-1)); }

// _XcptFilter results.
constexpr int kContinueSearch = 0;
constexpr int kContinueExecution = -1;

// Exception codes of the filter's table.
constexpr DWORD kAccessViolation = 0xC0000005;
constexpr DWORD kIllegalInstruction = 0xC000001D;
constexpr DWORD kPrivilegedInstruction = 0xC0000096;
constexpr DWORD kFloatDenormalOperand = 0xC000008D;
constexpr DWORD kFloatDivideByZero = 0xC000008E;
constexpr DWORD kFloatInexactResult = 0xC000008F;
constexpr DWORD kFloatInvalidOperation = 0xC0000090;
constexpr DWORD kFloatOverflow = 0xC0000091;
constexpr DWORD kFloatStackCheck = 0xC0000092;
constexpr DWORD kFloatUnderflow = 0xC0000093;

// The exports.
typedef SignalHandler (*SignalFn)(int, SignalHandler);
typedef int (*RaiseFn)(int);
typedef void (*AbortFn)(void);
typedef int (*XcptFilterFn)(unsigned long code, void *information);

}  // namespace crt
