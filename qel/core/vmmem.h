// The VM's own 32-bit address space.
//
// Everything VM code can reach lies in one arena at fixed VM addresses, so the
// same program shows the same addresses in every run. The two builds lay it
// out differently.
//
// The Linux build (32-bit int) has flat addresses:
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
//
// The DOS build (QEL_INT16: 16-bit int, large memory model) has far
// pointers: a VM address is a segment in its high 16 bits and an offset in
// its low 16 bits, naming the byte at segment * 16 + offset of a modelled
// 1 MiB real-mode memory, which is the whole arena. Address steps change the
// offset only, modulo 65536 (hostint.h). Every part of the map has a 64 KiB
// segment of its own, starting at offset 0:
//
//   1000:0000 + 4 * n    host routine n (nothing of the VM's lies there)
//   2000:0000 .. 7CFF    code memory `cod`; the data stack starts at its
//                        first word and so wraps to 2000:FFFC, growing down
//                        through the 33.5 KiB above code memory
//   3000:0000 .. 003F    system variables `sva`
//   4000:0000 .. 0F9F    dictionary memory `dic`
//
// An access whose bytes would run past the end of its segment's offsets
// (a word at offset FFFE) is outside VM memory, as is anything past 1 MiB.
//
// Every access is checked (the accessors of the machine, machine.h): an
// address outside the arena ends the run with a message, never touches host
// memory.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include "core/qel.h"

#ifdef QEL_INT16
constexpr vmaddr far_address(uint32_t segment, uint32_t offset) { return segment << 16 | offset; }
constexpr uint32_t arena_size = 0x100000;  // the 8086's 1 MiB
constexpr vmaddr cod_base = far_address(0x2000, 0);
constexpr vmaddr sva_base = far_address(0x3000, 0);
constexpr vmaddr dic_base = far_address(0x4000, 0);
constexpr vmaddr hostfn_base = far_address(0x1000, 0);
// The segment of the VM's data for software interrupts (DS and ES): code
// memory, where a program's labels, texts and buffers lie.
constexpr uint32_t data_segment = cod_base >> 16;
#else
constexpr vmaddr arena_base = 0x00100000;
constexpr uint32_t arena_size = 0x0001A000;
constexpr vmaddr cod_base = 0x00110000;
constexpr vmaddr sva_base = 0x00118000;
constexpr vmaddr dic_base = 0x00118100;
constexpr vmaddr hostfn_base = 0xFFF00000;
#endif
constexpr vmaddr cod_end = cod_base + 4 * cod_words;
constexpr vmaddr chain_head_addr = sva_base + 4;  // sva[1]: head of the dictionary chain
constexpr vmaddr dic_end = dic_base + 4 * dic_words;

// The interpreter's instruction position is an arena offset. In the DOS
// build the offset of the instruction position wraps within its segment:
// when an instruction ends exactly at the end of a segment, the position
// after it is "offset 0 of that segment, reached by running off the end",
// held as one of the positions wrapped_base + k past the arena (k: the
// segment's 64 KiB block). Its VM address is that of offset 0, which is what
// a call there pushes and a branch from there counts from, but the
// interpreter does not run on from it: sequential execution that would wrap
// is a fault, as running off the end of the arena is in the Linux build.
#ifdef QEL_INT16
constexpr uint32_t wrapped_base = arena_size;
constexpr uint32_t wrapped_positions = arena_size >> 16;
#else
constexpr uint32_t wrapped_positions = 1;  // the position at the arena's end
#endif

// The interpreter's decode cache: for every byte position of the arena, the
// handler of the instruction word that starts there (decode_miss: not
// decoded). Entry decode_cache[decode_cache_lead + o] belongs to the word at
// arena offset o; the entries of the positions past the arena stay
// decode_miss.
// Every write into the arena goes through the machine's store32, store8 or
// vm_ptr, which clear the entries of every word that overlaps the written
// bytes, so that a word VM code rewrites is decoded afresh. Nothing else
// writes the arena while a program runs.
constexpr uint32_t decode_cache_lead = 3;
constexpr uint32_t decode_cache_entries = decode_cache_lead + arena_size + wrapped_positions;
// The decoded-bytes flags (machine.h) lie in the same allocation, a cache
// line past the entries, so that the interpreter reaches a flag at a fixed
// distance from the cache pointer it keeps in a host register: the store's
// test is one compare with memory, not a load of the flags' address first.
constexpr uint32_t decoded_flags_entry = (decode_cache_entries + 7) / 8 * 8 + 8;
constexpr uint32_t decoded_flags_bytes = arena_size + 4;
constexpr uint32_t decode_block_entries =
    decoded_flags_entry + (decoded_flags_bytes + sizeof(void *) - 1) / sizeof(void *);

// --- from VM addresses to arena offsets and back ------------------------------
//
// arena_offset_of: the arena offset of a VM address that lies in the arena.
// vm_locate: true when the n bytes at a (n <= arena_size) lie in the arena,
// with off their arena offset. vm_span: how many bytes from a on lie in the
// arena in one piece (a valid). vm_address_of: the VM address of instruction
// position off; the DOS build names a position by the 64 KiB-aligned segment
// it lies in.
//
// code_advance: the instruction position `bytes` further on (an instruction
// that code_fits). code_fits: true when the instruction of `bytes` bytes
// (at most the arena's size) at position off lies in the arena in one piece
// (in the DOS build, within its segment). code_wrapped: true for a position
// reached by running off the end of a segment. code_cacheable: true when the
// interpreter may keep the decoding of an instruction that fits (in the
// Linux build, not when it ends within a word of the arena's end, so that a
// run falling off the end comes to the interpreter's checks).
#ifdef QEL_INT16
inline uint32_t arena_offset_of(vmaddr a) { return (a >> 16 << 4) + (a & 0xFFFFu); }
inline bool vm_locate(vmaddr a, uint32_t n, uint32_t &off) {
    off = arena_offset_of(a);
    return n <= 0x10000u - (a & 0xFFFFu) && off + n <= arena_size;
}
inline uint32_t vm_span(vmaddr a) {
    const uint32_t off = arena_offset_of(a);
    const uint32_t to_segment_end = 0x10000u - (a & 0xFFFFu);
    return off > arena_size ? 0 : std::min(to_segment_end, arena_size - off);
}
inline vmaddr vm_address_of(size_t off) {
    if (off >= wrapped_base) return far_address((uint32_t)(off - wrapped_base) << 12, 0);
    return far_address((uint32_t)(off >> 16 << 12), (uint32_t)(off & 0xFFFFu));
}
inline size_t code_advance(size_t off, uint32_t bytes) {
    if ((off & 0xFFFFu) + bytes < 0x10000u) return off + bytes;
    return wrapped_base + (off >> 16);
}
inline bool code_fits(size_t off, uint32_t bytes) {
    return off < arena_size && (off & 0xFFFFu) + bytes <= 0x10000u;
}
inline bool code_wrapped(size_t off) { return off >= wrapped_base; }
inline bool code_cacheable(size_t, uint32_t) { return true; }
#else
inline uint32_t arena_offset_of(vmaddr a) { return a - arena_base; }
inline bool vm_locate(vmaddr a, uint32_t n, uint32_t &off) {
    off = arena_offset_of(a);
    return off <= arena_size - n;
}
inline uint32_t vm_span(vmaddr a) {
    const uint32_t off = arena_offset_of(a);
    return off > arena_size ? 0 : arena_size - off;
}
inline vmaddr vm_address_of(size_t off) { return arena_base + (vmaddr)off; }
inline size_t code_advance(size_t off, uint32_t bytes) { return off + bytes; }
inline bool code_fits(size_t off, uint32_t bytes) { return off <= (size_t)(arena_size - bytes); }
inline bool code_wrapped(size_t) { return false; }
inline bool code_cacheable(size_t off, uint32_t bytes) { return bytes + 4 <= arena_size - off; }
#endif

// True when the n bytes at a lie inside the arena.
inline bool vm_valid(vmaddr a, uint32_t n) {
    uint32_t off;
    return vm_locate(a, n, off);
}
