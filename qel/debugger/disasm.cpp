// instr_name: the source-language name of one code word, from the code-word
// table, or the register move by its fields, or "".
#include "core/qel.h"

// The text of a register move is made in a buffer of the calling thread.
static thread_local char buf_instr_name[100];

const char *instr_name(instr x) {
    const uint32_t w = (uint32_t)x;
    for (const codeword_row &row : codewords)
        if (row.word == w && row.kind != K_RR && row.kind != K_ENDCODE) return row.name;
    if ((w & 0xFFFFF0F0u) == 0x00010000u) {
        std::snprintf(buf_instr_name, sizeof buf_instr_name, "r%X=r%X", (w >> 8) & 15, w & 15);
        return buf_instr_name;
    }
    return "";
}
