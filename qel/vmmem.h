// The VM's own 32-bit address space.
//
// Everything VM code can reach lies in one arena at fixed VM addresses, so the
// same program shows the same addresses in every run:
//
//   0x00100000 .. 0x0010FFFF   data-stack room (64 KiB; the stack starts at
//                              the first word of code memory, grows downward)
//   0x00110000 .. 0x00117CFF   code memory `cod` (8000 words)
//   0x00118000 .. 0x0011803F   system variables `sva` (16 words)
//   0x00118100 .. 0x0011909F   dictionary memory `dic` (1000 words)
//   end of the arena: 0x0011A000
//
// Host routines that VM code can call ("calldummy", "dummyprint",
// "callext rA") have addresses 0xFFF00000 + 4 * n outside the arena.
// Every access is checked: an address outside the arena ends the run with a
// message (vm_fault), never touches host memory.
#pragma once
#include <cstdint>
#include <cstring>
#include "qel.h"

constexpr vmaddr arena_base = 0x00100000;
constexpr uint32_t arena_size = 0x0001A000;
constexpr vmaddr stack_room = arena_base;
constexpr vmaddr cod_base = 0x00110000;
constexpr vmaddr cod_end = cod_base + 4 * cod_words;
constexpr vmaddr sva_base = 0x00118000;
constexpr vmaddr chain_head_addr = sva_base + 4;   // sva[1]: head of the dictionary chain
constexpr vmaddr dic_base = 0x00118100;
constexpr vmaddr dic_end = dic_base + 4 * dic_words;
constexpr vmaddr hostfn_base = 0xFFF00000;

extern unsigned char arena[arena_size];

// The VM address of the instruction being executed, for fault messages.
extern vmaddr fault_ip;

[[noreturn]] void vm_fault(const char *what, vmaddr addr);
// A fault at an address that may well lie inside the arena (a call of an
// address that is no host routine, a dictionary chain bent into a loop).
[[noreturn]] void vm_fault_at(const char *what, vmaddr addr);

// The interpreter's decode cache: for every byte position of the arena, the
// handler of the instruction word that starts there (0: not decoded). Entry
// decode_cache[decode_cache_lead + o] belongs to the word at arena offset o.
// Every write into the arena goes through store32, store8 or vm_ptr, which
// clear the entries of every word that overlaps the written bytes, so that a
// word VM code rewrites is decoded afresh. Nothing else writes the arena
// while a program runs.
constexpr uint32_t decode_cache_lead = 3;
extern uint16_t decode_cache[decode_cache_lead + arena_size + 1];

// Clears the entries of the words that overlap the n bytes at arena offset
// off (off + n <= arena_size): the words starting at off - 3 .. off + n - 1.
inline void forget_decoded(uint32_t off, uint32_t n) {
    std::memset(&decode_cache[off], 0, (n + decode_cache_lead) * sizeof decode_cache[0]);
}

// True when the n bytes at a lie inside the arena.
inline bool vm_valid(vmaddr a, uint32_t n) {
    uint32_t off = a - arena_base;
    return off <= arena_size && n <= arena_size - off;
}

inline uint32_t vm_offset(vmaddr a, uint32_t n, const char *what) {
    if (!vm_valid(a, n)) vm_fault(what, a);
    return a - arena_base;
}

// The n bytes at a, which the caller may write.
inline unsigned char *vm_ptr(vmaddr a, uint32_t n, const char *what) {
    uint32_t off = vm_offset(a, n, what);
    forget_decoded(off, n);
    return arena + off;
}

inline uint32_t load32(vmaddr a) {
    uint32_t v;
    std::memcpy(&v, arena + vm_offset(a, 4, "read"), 4);
    return v;
}
inline void store32(vmaddr a, uint32_t v) { std::memcpy(vm_ptr(a, 4, "write"), &v, 4); }
inline unsigned char load8(vmaddr a) { return arena[vm_offset(a, 1, "read")]; }
inline void store8(vmaddr a, unsigned char v) { *vm_ptr(a, 1, "write") = v; }

// A readable word for displays: false when the word lies outside the arena.
inline bool peek32(vmaddr a, uint32_t *v) {
    if (!vm_valid(a, 4)) return false;
    std::memcpy(v, arena + (a - arena_base), 4);
    return true;
}

// The NUL-terminated text at a, for reading (checked; a text that runs off
// the arena is a fault).
const char *vm_text(vmaddr a);

// Host routines callable from VM code: r0..r7 in, result in r0.
typedef int32_t (*host_routine)(const int32_t args[8]);
struct host_routine_entry {
    const char *name;
    host_routine fn;
};
// The routine at VM address a, or null when a names none.
host_routine host_routine_at(vmaddr a);
vmaddr host_routine_addr(const char *name);
