// The address space of translated code.
//
// One reservation holds, from low to high addresses:
//
//   code      the translated code and the stubs (read and execute only)
//   shared    the words that generated code and C++ exchange (a fault's
//             kind, address and instruction)
//   slots     for every byte position of the arena, the host code that runs
//             the VM code starting there (the miss stub when there is none);
//             read only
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
//
// No page is writable and executable at once. The code and the slot table
// live in one shared memory object that is mapped twice: read and execute
// (the code) and read only (the slots) in the reservation, where generated
// code uses them, and read and write at an address of the kernel's choosing
// outside it, where the translator writes them. No VM address reaches
// either view: VM addresses lie at base and above, and the writable view is
// not in the reservation at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/vmmem.h"

// What generated code tells the dispatcher when it stops for a fault.
struct jit_shared {
    uint32_t fault_kind;  // index into fault_kinds
    uint32_t fault_addr;  // the VM address at fault
    uint32_t fault_insn;  // VM address of the instruction at fault
    // The return-stack depth at and below which VM return positions have no
    // host return address (emit.cpp), and the host stack pointer that the
    // dispatcher's entry stub left, to which every way back to it returns.
    uint32_t native_floor;
    uint64_t entry_rsp;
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

    unsigned char *base = nullptr;           // VM address 0
    unsigned char *arena = nullptr;          // base + arena_base
    const unsigned char *code = nullptr;     // where the code runs
    unsigned char *code_writable = nullptr;  // where the translator writes it
    size_t code_size = 0;
    jit_shared *shared = nullptr;
    const void *const *slots = nullptr;  // arena_size entries, as generated code reads them
    const void **slots_writable = nullptr;
    uint8_t *watch = nullptr;  // arena_size + 4 flags

    // The running address of code written at p in the writable view.
    const void *executable(const void *p) const {
        return code + (static_cast<const unsigned char *>(p) - code_writable);
    }

    // Displacements from base for generated code.
    int32_t slots_disp() const { return (int32_t)((const unsigned char *)slots - base); }
    // watch flag of the VM address held in an index register
    int32_t watch_disp() const { return (int32_t)(watch - base) - (int32_t)arena_base; }
    int32_t shared_disp() const { return (int32_t)((unsigned char *)shared - base); }

private:
    unsigned char *region_ = nullptr;
    size_t region_size_ = 0;
    unsigned char *writable_ = nullptr;  // the writable view: code, then slots
    size_t writable_size_ = 0;
};
