// Delivery of SIGINT on the main thread, by suspending it and redirecting it
// to the delivery trampoline.
#pragma once
#include "win32types.h"

namespace port {

// The 16 words the trampoline finds at its stack pointer, lowest address first.
constexpr size_t kDeliveryFrameWords = 16;
enum DeliveryFrameWord : size_t { kFramePsr = 0, kFrameR0 = 1, kFrameLr = 14, kFramePc = 15 };

// Up to 10 attempts; gives up silently when the main thread cannot be stopped
// in its own process's code.
void DeliverInterruptOnMainThread();

}  // namespace port

extern "C" {
// ARM code: runs the SIGINT handler on the interrupted thread, then restores
// the status register, R0 to R12, LR and PC from the frame at its stack pointer.
void port_sigint_trampoline(void) __attribute__((visibility("hidden")));
// The trampoline's call: takes the SIGINT handler, resets the slot, runs it.
void port_run_interrupt_handler(void) __attribute__((visibility("hidden")));
}
