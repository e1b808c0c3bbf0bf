// instr_name: the source-language name of one code word, from the code-word
// table, or the register move by its fields, or "".
//
// The name is the first row of the table with the word (the register-move
// family and the end of a code block aside), found with the decoder's table
// in one lookup: the decoder holds every row that runs, the first row of a
// word winning as here. The rows that never run (K_NOFORM) are the few it
// leaves out; they are compared one by one after it.
#include "core/decode.h"
#include "core/qel.h"

namespace {

constexpr bool is_unlisted_by_decoder(const codeword_row &row) { return row.kind == K_NOFORM; }

constexpr int count_unlisted() {
    int n = 0;
    for (const codeword_row &row : codewords)
        if (is_unlisted_by_decoder(row)) n++;
    return n;
}

constexpr int nunlisted = count_unlisted();

struct unlisted_rows {
    op_id id[nunlisted > 0 ? nunlisted : 1] = {};
};

constexpr unlisted_rows make_unlisted() {
    unlisted_rows rows{};
    int n = 0;
    for (const codeword_row &row : codewords)
        if (is_unlisted_by_decoder(row)) rows.id[n++] = row.id;
    return rows;
}

constexpr unlisted_rows unlisted = make_unlisted();

// A row the decoder leaves out must have a word that the decoder does not
// give another instruction for (a row that runs, or a register move), or
// that instruction would hide the name of the earlier row.
constexpr bool decoded_elsewhere(uint32_t w) {
    for (const codeword_row &row : codewords)
        if (row.word == w && !is_unlisted_by_decoder(row) && row.kind != K_ENDCODE &&
            row.kind != K_RR)
            return true;
    for (uint32_t d = 0; d < 16; d++)
        for (uint32_t s = 0; s < 16; s++)
            if (move_word(d, s) == w) return true;
    return false;
}

constexpr bool unlisted_words_are_their_own() {
    for (const codeword_row &row : codewords)
        if (is_unlisted_by_decoder(row) && decoded_elsewhere(row.word)) return false;
    return true;
}
static_assert(unlisted_words_are_their_own(),
              "a row that never runs shares its word with an instruction that runs: instr_name "
              "needs the table's order there");

const char *unlisted_name(uint32_t w) {
    for (int i = 0; i < nunlisted; i++)
        if (codewords[unlisted.id[i]].word == w) return codewords[unlisted.id[i]].name;
    return "";
}

// The text of a register move is made in a buffer of the calling thread.
thread_local char buf_instr_name[100];

const char *move_name(uint32_t w) {
    static const char digits[] = "0123456789ABCDEF";
    char *p = buf_instr_name;
    *p++ = 'r';
    *p++ = digits[(w >> 8) & 15];
    *p++ = '=';
    *p++ = 'r';
    *p++ = digits[w & 15];
    *p = 0;
    return buf_instr_name;
}

}  // namespace

const char *instr_name(instr x) {
    const uint32_t w = (uint32_t)x;
    const op_id id = decode_fast(w);
    if (id == OP_mov_r_r) return move_name(w);
    if (id != OP_UNKNOWN) return codewords[id].name;
    return unlisted_name(w);
}
