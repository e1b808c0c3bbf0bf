// The delivery trampoline, in ARM code. It starts on the main thread with
// SP at the 16-word frame (status register, R0 to R12, LR, PC). It calls the
// handler on an 8-byte aligned stack below the frame, then loads the flags
// from the frame's first word and pops R0 to R12, LR and PC, which leaves SP
// where the thread had it and goes on at the interrupted instruction.
#include "signaldelivery.h"

asm(R"(
    .text
    .arm
    .align 2
    .global port_sigint_trampoline
    .hidden port_sigint_trampoline
    .type port_sigint_trampoline, %function
port_sigint_trampoline:
    mov r4, sp
    bic sp, sp, #7
    bl port_run_interrupt_handler
    mov sp, r4
    ldr r0, [sp], #4
    msr cpsr_fs, r0
    ldmia sp!, {r0-r12, lr, pc}
    .size port_sigint_trampoline, .-port_sigint_trampoline
)");
