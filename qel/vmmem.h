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
// Every access is checked (the accessors of the machine, machine.h): an
// address outside the arena ends the run with a message, never touches host
// memory.
#pragma once
#include <cstdint>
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

// The interpreter's decode cache: for every byte position of the arena, the
// handler of the instruction word that starts there (decode_miss: not
// decoded). Entry
// decode_cache[decode_cache_lead + o] belongs to the word at arena offset o.
// Every write into the arena goes through the machine's store32, store8 or
// vm_ptr, which clear the entries of every word that overlaps the written
// bytes, so that a word VM code rewrites is decoded afresh. Nothing else
// writes the arena while a program runs.
constexpr uint32_t decode_cache_lead = 3;
constexpr uint32_t decode_cache_entries = decode_cache_lead + arena_size + 1;

// True when the n bytes at a lie inside the arena.
inline bool vm_valid(vmaddr a, uint32_t n) {
    uint32_t off = a - arena_base;
    return off <= arena_size && n <= arena_size - off;
}
