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

uint32_t vm_strlen(vmaddr a) {
    if (!vm_valid(a, 1)) vm_fault("read", a);
    const unsigned char *start = arena + (a - arena_base);
    const void *nul = std::memchr(start, 0, arena_size - (a - arena_base));
    if (!nul) vm_fault("read", arena_base + arena_size);
    return (uint32_t)((const unsigned char *)nul - start);
}
