#include "signaldelivery.h"

#include "consolestate.h"
#include "coredll.h"
#include "signalstate.h"

namespace {

constexpr int kAttempts = 10;

// Writes the frame below the thread's stack pointer and points the thread at
// the trampoline. A thread stopped in Thumb code goes on in Thumb code: the
// frame's PC carries the Thumb bit for the trampoline's final pop, and the
// trampoline itself runs in ARM state.
bool Redirect(HANDLE thread, CONTEXT context) {
    DWORD *frame =
        reinterpret_cast<DWORD *>(static_cast<uintptr_t>(context.Sp)) - port::kDeliveryFrameWords;
    const DWORD registers[13] = {context.R0,  context.R1,  context.R2, context.R3, context.R4,
                                 context.R5,  context.R6,  context.R7, context.R8, context.R9,
                                 context.R10, context.R11, context.R12};
    frame[port::kFramePsr] = context.Psr;
    for (size_t index = 0; index < 13; ++index) frame[port::kFrameR0 + index] = registers[index];
    frame[port::kFrameLr] = context.Lr;
    frame[port::kFramePc] = context.Pc | ((context.Psr & PSR_THUMB_BIT) ? 1u : 0u);
    void *trampoline =
        MapPtrToProcess(reinterpret_cast<void *>(&port_sigint_trampoline), GetCurrentProcess());
    if (trampoline == nullptr) return false;
    context.Sp = static_cast<DWORD>(reinterpret_cast<uintptr_t>(frame));
    context.Pc = static_cast<DWORD>(reinterpret_cast<uintptr_t>(trampoline));
    context.Psr &= ~PSR_THUMB_BIT;
    return SetThreadContext(thread, &context) != FALSE;
}

// One attempt: true when the thread was redirected.
bool TryRedirect(HANDLE thread) {
    Sleep(1);
    if (SuspendThread(thread) == SUSPEND_FAILED) return false;
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_FULL;
    bool redirected = GetThreadActiveProcess(thread) == GetCurrentProcess() &&
                      GetThreadContext(thread, &context) && Redirect(thread, context);
    ResumeThread(thread);
    return redirected;
}

}  // namespace

namespace port {

void DeliverInterruptOnMainThread() {
    HANDLE main_thread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(Console().main_thread));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (TryRedirect(main_thread)) return;
    }
}

BOOL SignalControlHandler(DWORD) {
    crt::SignalHandler handler = *SignalSlot(crt::kSigInt);
    if (handler == crt::DefaultAction()) return FALSE;
    if (handler != crt::Ignore()) DeliverInterruptOnMainThread();
    return TRUE;
}

}  // namespace port

// The slot may have changed since delivery began; only a routine is called.
extern "C" void port_run_interrupt_handler(void) {
    crt::SignalHandler *slot = port::SignalSlot(crt::kSigInt);
    crt::SignalHandler handler = *slot;
    *slot = crt::DefaultAction();
    if (port::IsRoutine(handler)) handler(crt::kSigInt);
}
