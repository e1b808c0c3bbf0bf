// The host registers of generated code, by role: the emitter (emit.cpp)
// writes its code with them and the fault handler (faults.cpp) reads a
// faulting run's state from them, so both take them from here.
//
//   r15        base of the VM address space (vmspace.h)
//   rdi        the machine: the VM registers not held in host registers,
//              the return stack and its depth
//   ebx ebp r8d r9d r10d r12d r13d r14d
//              the VM registers r0 r1 r2 r3 r4 rA rB rC, each a 32-bit
//              value with the upper half of its host register zero, so that
//              it can index VM memory directly
//   r11d       the depth of the VM return stack (the machine's sp while
//              generated code runs)
//   eax ecx edx esi
//              scratch; ecx carries the VM pc to the stubs, edx a pushed
//              word kept for the pop that follows (and, when the push's
//              store is left for later, the word it stores)
//   rsp        the host stack: a host return address for every VM return
//              position pushed since the run entered generated code (see
//              emit.cpp)
#pragma once
#include <cstdint>
#include "core/qel.h"

namespace host {

// x86-64 register numbers, as the instruction encoding and the signal
// context count them.
enum reg : uint8_t { rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15 };
constexpr int reg_count = 16;
constexpr uint8_t none = 0xFF;

constexpr reg base = r15;
constexpr reg machine_ptr = rdi;
constexpr reg vm_pc = rcx;  // the VM pc handed to the stubs
constexpr reg return_depth = r11;
constexpr reg kept_word = rdx;  // a pushed word kept for the pop after it

// The host register of each VM register r0 .. rF, or none for one kept in
// the machine.
constexpr uint8_t of_vm[nregs] = {rbx,  rbp,  r8,  r9,  r10, none, none, none,
                                  none, none, r12, r13, r14, none, none, none};

// The host registers that generated code keeps across the stubs and so
// saves at entry (the callee-saved ones it uses).
constexpr reg saved[] = {rbx, rbp, r12, r13, r14, r15};
// The caller-saved ones holding VM state, kept across a call into C++.
constexpr reg kept_across_calls[] = {machine_ptr, r8, r9, r10, return_depth};

}  // namespace host
