// _XcptFilter: turns a processor exception into SIGSEGV, SIGILL or SIGFPE
// for a program's structured-exception frame.
#include "signalstate.h"

namespace {

// The floating-point code handed to a SIGFPE handler, per exception code.
struct FloatingPointCode {
    DWORD exception;
    int code;
};

constexpr FloatingPointCode kFloatingPointCodes[] = {
    {crt::kFloatDenormalOperand, 130}, {crt::kFloatDivideByZero, 131},
    {crt::kFloatInexactResult, 134},   {crt::kFloatInvalidOperation, 129},
    {crt::kFloatOverflow, 132},        {crt::kFloatStackCheck, 138},
    {crt::kFloatUnderflow, 133},
};

// Returns a pointer into the live table, so a handler reset through it lasts; null when the code
// has no entry.
port::ExceptionEntry *EntryFor(DWORD code) {
    port::ExceptionEntry *table = port::ExceptionTable();
    for (size_t index = 0; index < port::kExceptionEntries; ++index) {
        if (table[index].code == code) return &table[index];
    }
    return nullptr;
}

void SetFloatingPointCode(DWORD exception) {
    for (const FloatingPointCode &entry : kFloatingPointCodes) {
        if (entry.exception == exception) port::FloatingPointCode() = entry.code;
    }
}

// Resets every entry from kFirstFloatEntry on, not just the one that matched, and does so before
// the call, so a handler stored during the call is kept. The floating-point code is set for the
// call and then restored.
void DeliverFloatingPoint(DWORD code, crt::SignalHandler handler) {
    port::ExceptionEntry *table = port::ExceptionTable();
    for (size_t index = port::kFirstFloatEntry; index < port::kExceptionEntries; ++index) {
        table[index].handler = crt::DefaultAction();
    }
    int saved = port::FloatingPointCode();
    SetFloatingPointCode(code);
    port::CallHandler(handler, crt::kSigFpe);
    port::FloatingPointCode() = saved;
}

}  // namespace

// Looks the code up and acts on its handler: no entry or the default action passes the exception
// on, an ignored one resumes execution, and any other handler is called with its entry reset
// first.
extern "C" int _XcptFilter(unsigned long code, void *) {
    port::ExceptionEntry *entry = EntryFor(static_cast<DWORD>(code));
    if (entry == nullptr || entry->handler == crt::DefaultAction()) return crt::kContinueSearch;
    if (entry->handler == crt::Ignore()) return crt::kContinueExecution;
    // Copied first, since both branches overwrite the entry before the call.
    crt::SignalHandler handler = entry->handler;
    if (entry->signal == crt::kSigFpe) {
        DeliverFloatingPoint(entry->code, handler);
    } else {
        entry->handler = crt::DefaultAction();
        port::CallHandler(handler, entry->signal);
    }
    return crt::kContinueExecution;
}
