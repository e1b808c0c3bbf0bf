// The decoder of code words that the interpreter and the disassembler share.
#include "core/decode.h"

namespace {

constexpr bool is_executable(const codeword_row &r) {
    return r.kind != K_NOFORM && r.kind != K_ENDCODE && r.kind != K_RR;
}

// Puts word w into its slot with the interpreter's decoding of it; the
// first row of a word wins.
constexpr void put(decode_table &t, uint32_t w, op_id id, uint32_t bytes, uint32_t handler) {
    decode_slot &s = t.slot[decode_slot_of(w)];
    if (s.id != OP_UNKNOWN) {
        if (s.word != w) t.collides = true;
        return;
    }
    s.word = w;
    s.id = id;
    s.bytes = (uint8_t)bytes;
    s.handler = (uint16_t)handler;
}

constexpr decode_table make_decoder() {
    decode_table t{};
    for (const codeword_row &r : codewords)
        if (is_executable(r)) put(t, r.word, r.id, 4u * r.nwords, r.id);
    const uint32_t move_bytes = 4u * codewords[OP_mov_r_r].nwords;
    for (uint32_t d = 0; d < 16; d++)
        for (uint32_t s = 0; s < 16; s++)
            put(t, move_word(d, s), OP_mov_r_r, move_bytes, OP_UNKNOWN + 1 + 16 * d + s);
    return t;
}

}  // namespace

extern const decode_table decoder;
constexpr decode_table decoder = make_decoder();
static_assert(!decoder.collides,
              "two code words share a slot of the decoder: change decode_multiplier");

namespace {
constexpr bool handlers_in_range(const decode_table &t) {
    for (const decode_slot &s : t.slot)
        if (s.handler >= run_handler_count) return false;
    return true;
}
}  // namespace
static_assert(handlers_in_range(decoder), "every slot names one of the interpreter's handlers");

op_id decode_word(uint32_t w) { return decode_fast(w); }
