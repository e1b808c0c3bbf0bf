// Exact decoding of code words for the interpreter's hot loop.
//
// A perfect hash over every listed code word and the 256 register moves: the
// slot holds the word itself beside its instruction, so one multiply, one
// load and one comparison tell which instruction a word is, and any other
// value (whatever its class byte) is OP_UNKNOWN.
#pragma once
#include "core/qel.h"

constexpr int decode_hash_bits = 16;
struct decode_slot {
    uint32_t word;
    op_id id;
};
extern decode_slot decode_slots[1u << decode_hash_bits];
extern uint32_t decode_multiplier;

void build_decoder();  // made once, by its first caller; later calls return at once

inline op_id decode_fast(uint32_t w) {
    const decode_slot &s = decode_slots[(w * decode_multiplier) >> (32 - decode_hash_bits)];
    return s.word == w ? s.id : OP_UNKNOWN;
}
