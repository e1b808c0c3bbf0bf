// signal and raise. Declared noexcept like the host's declarations of the
// same names, which a program may see beside these.
#include "consoleapi.h"
#include "signalstate.h"

namespace {

constexpr int kInvalidArgument = 22;

bool console_handler_installed = false;

crt::SignalHandler Refuse() {
    port::SetErrorNumber(kInvalidArgument);
    return crt::SignalError();
}

bool Refused(crt::SignalHandler handler) {
    return handler == crt::HandlerValue(3) || handler == crt::HandlerValue(4);
}

bool InstallConsoleHandler() {
    if (console_handler_installed) return true;
    if (SetConsoleCtrlHandler(port::SignalControlHandler, TRUE) != TRUE) return false;
    console_handler_installed = true;
    return true;
}

// Sets the handler of the signal's first exception-table entry and of the
// entries for the same signal that directly follow it.
crt::SignalHandler SetExceptionHandlers(port::ExceptionEntry *first, crt::SignalHandler handler) {
    crt::SignalHandler previous = first->handler;
    port::ExceptionEntry *end = port::ExceptionTable() + port::kExceptionEntries;
    for (port::ExceptionEntry *entry = first; entry != end && entry->signal == first->signal;
         ++entry) {
        entry->handler = handler;
    }
    return previous;
}

}  // namespace

extern "C" crt::SignalHandler signal(int number, crt::SignalHandler handler) noexcept {
    if (Refused(handler)) return Refuse();
    if ((number == crt::kSigInt || number == crt::kSigBreak) && !InstallConsoleHandler())
        return Refuse();
    if (crt::SignalHandler *slot = port::SignalSlot(number)) {
        crt::SignalHandler previous = *slot;
        *slot = handler;
        return previous;
    }
    port::ExceptionEntry *first = port::FirstEntryFor(number);
    if (first == nullptr) return Refuse();
    return SetExceptionHandlers(first, handler);
}

extern "C" int raise(int number) noexcept {
    crt::SignalHandler handler = nullptr;
    if (crt::SignalHandler *slot = port::SignalSlot(number)) {
        handler = *slot;
    } else if (port::ExceptionEntry *first = port::FirstEntryFor(number)) {
        handler = first->handler;
    } else {
        port::SetErrorNumber(kInvalidArgument);
        return -1;
    }
    if (handler == crt::Ignore()) return 0;
    if (handler == crt::DefaultAction()) port::AbnormalExit();
    port::CallHandler(handler, number);
    return 0;
}
