// Exact decoding of code words for the interpreter's hot loop.
//
// A perfect hash over every listed code word and the 256 register moves: the
// slot holds the word itself beside its instruction, so one multiply, one
// load and one comparison tell which instruction a word is, and any other
// value (whatever its class byte) is OP_UNKNOWN. The table is made by the
// compiler (codewords.cpp), so there is no moment at which it is empty.
#pragma once
#include "core/qel.h"

constexpr int decode_hash_bits = 16;
// No two words of the list share a slot under this multiplier (the build
// checks it; a new row that collides needs another odd multiplier).
constexpr uint32_t decode_multiplier = 0x9E3779B1u;

// 0xFFFFFFFF marks an empty slot; it is no instruction, so a lookup of it
// finds OP_UNKNOWN either way. Beside the instruction, the slot holds what
// the interpreter needs of it: the bytes it occupies, operand word included,
// and the index of its handler (interp.cpp: one per row of the code-word
// list by its op_id, the unknown word at OP_UNKNOWN, then the 256 register
// moves, destination digit first).
constexpr uint32_t run_handler_count = OP_UNKNOWN + 1 + 256;
struct decode_slot {
    uint32_t word = 0xFFFFFFFFu;
    op_id id = OP_UNKNOWN;
    uint8_t bytes = 4;
    uint16_t handler = OP_UNKNOWN;
};
struct decode_table {
    decode_slot slot[1u << decode_hash_bits];
    bool collides = false;  // two words met in one slot: the multiplier does not fit
};
extern const decode_table decoder;

constexpr uint32_t decode_slot_of(uint32_t w) {
    return (w * decode_multiplier) >> (32 - decode_hash_bits);
}

inline op_id decode_fast(uint32_t w) {
    const decode_slot &s = decoder.slot[decode_slot_of(w)];
    return s.word == w ? s.id : OP_UNKNOWN;
}

// The interpreter's decoding of w: the same single compare tells the
// handler and the size, so that a word decoded on its first run costs no
// more compares than telling which instruction it is.
struct run_decoding {
    uint16_t handler;
    uint8_t bytes;
};
inline run_decoding decode_for_run(uint32_t w) {
    const decode_slot &s = decoder.slot[decode_slot_of(w)];
    return s.word == w ? run_decoding{s.handler, s.bytes} : run_decoding{OP_UNKNOWN, 4};
}
