/*
 * Holds the VM's memory and ends the run with a message and status_fault when an access falls
 * outside it.
 */
#include "vmmem.h"
#include <cstdio>
#include <cstdlib>

unsigned char arena[arena_size];
vmaddr fault_ip;

void vm_fault(const char *what, vmaddr addr) {
    std::printf("\nVM fault: %s at address %08X outside VM memory (instruction at %08X)\n",
                what, addr, fault_ip);
    finish(status_fault);
}

void vm_fault_at(const char *what, vmaddr addr) {
    std::printf("\nVM fault: %s at address %08X (instruction at %08X)\n", what, addr, fault_ip);
    finish(status_fault);
}

const char *vm_text(vmaddr a) {
    const uint32_t off = vm_offset(a, 1, "read");
    const char *start = (const char *)arena + off;
    // A text with no zero byte before the arena's end faults here, at the first address past it.
    if (!std::memchr(start, 0, arena_size - off)) vm_fault("read", arena_base + arena_size);
    return start;
}
