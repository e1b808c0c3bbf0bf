#include "signalstate.h"

#include "crterrno.h"
#include "termination.h"

// Weak, so that the signal support links also where the error cell is not
// part of the library.
extern "C" int *_errno(void) __attribute__((weak));

namespace port {

namespace {

// Static storage starts as null, which equals DefaultAction, so no set-up is needed before the
// first signal or raise.
crt::SignalHandler interrupt_slot, break_slot, abort_slot, terminate_slot;

// Rows of one signal must stay next to each other: signal updates a run starting at the first
// match and stops at the first different signal. The floating-point rows must begin at index 3,
// the value of kFirstFloatEntry.
ExceptionEntry exception_table[kExceptionEntries] = {
    {crt::kAccessViolation, crt::kSigSegv, nullptr},
    {crt::kIllegalInstruction, crt::kSigIll, nullptr},
    {crt::kPrivilegedInstruction, crt::kSigIll, nullptr},
    {crt::kFloatDenormalOperand, crt::kSigFpe, nullptr},
    {crt::kFloatDivideByZero, crt::kSigFpe, nullptr},
    {crt::kFloatInexactResult, crt::kSigFpe, nullptr},
    {crt::kFloatInvalidOperation, crt::kSigFpe, nullptr},
    {crt::kFloatOverflow, crt::kSigFpe, nullptr},
    {crt::kFloatStackCheck, crt::kSigFpe, nullptr},
    {crt::kFloatUnderflow, crt::kSigFpe, nullptr},
};

int floating_point_code = kFirstFloatingPointCode;

}  // namespace

crt::SignalHandler *SignalSlot(int signal) {
    switch (signal) {
        case crt::kSigInt: return &interrupt_slot;
        case crt::kSigBreak: return &break_slot;
        case crt::kSigAbrt: return &abort_slot;
        case crt::kSigTerm: return &terminate_slot;
        default: return nullptr;
    }
}

ExceptionEntry *ExceptionTable() { return exception_table; }

ExceptionEntry *FirstEntryFor(int signal) {
    for (ExceptionEntry &entry : exception_table) {
        if (entry.signal == signal) return &entry;
    }
    return nullptr;
}

// Returned by reference, so a code stored through it is what CallHandler passes to the next SIGFPE
// handler.
int &FloatingPointCode() { return floating_point_code; }

bool IsRoutine(crt::SignalHandler handler) {
    return handler != crt::DefaultAction() && handler != crt::Ignore();
}

void CallHandler(crt::SignalHandler handler, int signal) {
    if (signal == crt::kSigFpe) {
        // Through the generic function type: the routine was stored as a one-argument handler.
        auto fpe = reinterpret_cast<crt::FpeHandler>(reinterpret_cast<void (*)(void)>(handler));
        fpe(signal, floating_point_code);
        return;
    }
    handler(signal);
}

void AbnormalExit() { ExitProcess(3); }

void SetErrorNumber(int number) {
    if (_errno != nullptr) *_errno() = number;
}

}  // namespace port
