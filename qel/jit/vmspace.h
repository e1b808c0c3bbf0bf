// The address space of translated code.
//
// One reservation holds, from low to high addresses:
//
//   code      the translated code and the stubs (read, write, execute)
//   shared    the words that generated code and C++ exchange (a fault's
//             kind, address and instruction)
//   slots     for every byte position of the arena, the host code that runs
//             the VM code starting there (the miss stub when there is none)
//   watch     for every byte of the arena, 1 when translated code covers it
//   guard
//   base      VM address 0: the whole 32-bit VM address space, of which
//             only the arena (vmmem.h) is mapped, at base + arena_base
//   guard     so that a 4-byte access at 0xFFFFFFFF faults too
//
// Generated code keeps base in a host register: a VM load or store of
// address a is one host instruction on base + a, and an address outside the
// arena lands on memory that is not mapped, so the host's fault handler
// (faults.cpp) turns it into the VM fault the interpreter reports. The
// tables lie at fixed distances below base, within reach of a 32-bit
// displacement from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/vmmem.h"

// What generated code tells the dispatcher when it stops for a fault.
struct jit_shared {
    uint32_t fault_kind;  // index into fault_kinds
    uint32_t fault_addr;  // the VM address at fault
    uint32_t fault_insn;  // VM address of the instruction at fault
};
enum : uint32_t { FAULT_READ, FAULT_WRITE, FAULT_EXECUTE };
extern const char *const fault_kinds[3];

struct vm_space {
    vm_space() = default;
    vm_space(const vm_space &) = delete;
    vm_space &operator=(const vm_space &) = delete;
    ~vm_space();

    // Reserves and maps everything; false when the host refuses.
    bool open();

    unsigned char *base = nullptr;   // VM address 0
    unsigned char *arena = nullptr;  // base + arena_base
    unsigned char *code = nullptr;
    size_t code_size = 0;
    jit_shared *shared = nullptr;
    const void **slots = nullptr;  // arena_size entries
    uint8_t *watch = nullptr;      // arena_size + 4 flags

    // Displacements from base for generated code.
    int32_t slots_disp() const { return (int32_t)((unsigned char *)slots - base); }
    // watch flag of the VM address held in an index register
    int32_t watch_disp() const { return (int32_t)(watch - base) - (int32_t)arena_base; }
    int32_t shared_disp() const { return (int32_t)((unsigned char *)shared - base); }

private:
    unsigned char *region_ = nullptr;
    size_t region_size_ = 0;
};
