// The decoder of code words that the interpreter and the disassembler share.
#include "core/decode.h"

decode_slot decode_slots[1u << decode_hash_bits];
uint32_t decode_multiplier;

namespace {

bool is_executable(const codeword_row &r) {
    return r.kind != K_NOFORM && r.kind != K_ENDCODE && r.kind != K_RR;
}

uint32_t slot_of(uint32_t w, uint32_t m) { return (w * m) >> (32 - decode_hash_bits); }

// Fills the slots for multiplier m; false when two words share a slot.
bool try_fill(uint32_t m) {
    for (auto &s : decode_slots) s = {0xFFFFFFFFu, OP_UNKNOWN};
    auto put = [&](uint32_t w, op_id id) {
        decode_slot &s = decode_slots[slot_of(w, m)];
        if (s.id != OP_UNKNOWN) return s.word == w;  // the first row of a word wins
        s = {w, id};
        return true;
    };
    for (const codeword_row &r : codewords)
        if (is_executable(r) && !put(r.word, r.id)) return false;
    for (uint32_t d = 0; d < 16; d++)
        for (uint32_t s = 0; s < 16; s++)
            if (!put(move_word(d, s), OP_mov_r_r)) return false;
    return true;
}

}  // namespace

void build_decoder() {
    // The table is the same for every machine: it is made once, by the first
    // caller (a function-local static is initialised exactly once, also when
    // machines in several threads start together).
    static const bool built = [] {
        // 0xFFFFFFFF marks an empty slot; it is no instruction, so a lookup
        // of it finds OP_UNKNOWN either way.
        for (uint32_t m = 0x9E3779B1u;; m += 2)
            if (try_fill(m)) {
                decode_multiplier = m;
                return true;
            }
    }();
    (void)built;
}

op_id decode_word(uint32_t w) {
    build_decoder();
    return decode_fast(w);
}
