// Encoders: the code words of every instruction form.
#include "target.h"
#include "vmmem.h"

// Appends one code word; a word that would not fit in code memory ends the
// assembly with "Code overflow".
codeptr emit_word(codeptr p, uint32_t w) {
    if (p < cod_base || p > cod_end - 4) fatal("Code overflow");
    store32(p, w);
    return p + 4;
}

static codeptr emit_op(codeptr p, op_id id) { return emit_word(p, codewords[id].word); }

// The instructions whose encoding is the fixed code word of their row.
static codeptr encode_fixed(codeptr p, op_id id) { return emit_op(p, id); }

#define X(id, word, nwords, form, r0, r1, r2, kind, name) FIXED_##kind(id)
#define FIXED_K_NONE(id) codeptr c_##id(codeptr p) { return encode_fixed(p, OP_##id); }
#define FIXED_K_CODE(id)
#define FIXED_K_ENDCODE(id)
#define FIXED_K_HOSTCALL(id)
#define FIXED_K_IMM(id)
#define FIXED_K_RR(id)
#define FIXED_K_DISP1(id)
#define FIXED_K_DISP2(id)
#define FIXED_K_BRANCH(id)
#define FIXED_K_INT(id)
#define FIXED_K_NOFORM(id)
#include "codewords.def"
#undef X

static codeptr encode_with_operand(codeptr p, op_id id, uint32_t operand) {
    p = emit_op(p, id);
    return emit_word(p, operand);
}

codeptr c_mov_r0_im(codeptr p, int32_t value, const char *) {
    return encode_with_operand(p, OP_mov_r0_im, (uint32_t)value);
}
codeptr c_mov_r1_im(codeptr p, int32_t value, const char *) {
    return encode_with_operand(p, OP_mov_r1_im, (uint32_t)value);
}
codeptr c_mov_ra_im(codeptr p, int32_t value, const char *) {
    return encode_with_operand(p, OP_mov_ra_im, (uint32_t)value);
}

codeptr c_mov_r_r(codeptr p, int d, int s) {
    return emit_word(p, 0x00010000u + 256u * (uint32_t)d + (uint32_t)s);
}

codeptr c_mov_r0_cont_ra_plus_im(codeptr p, int32_t offset) {
    return encode_with_operand(p, OP_mov_r0_cont_ra_plus_im, (uint32_t)offset);
}
codeptr c_mov_cont_ra_plus_im_r0(codeptr p, int32_t offset) {
    return encode_with_operand(p, OP_mov_cont_ra_plus_im_r0, (uint32_t)offset);
}

codeptr c_bp_depl(codeptr p, int32_t d) { return encode_with_operand(p, OP_bp_depl, (uint32_t)d); }
codeptr c_bz_depl(codeptr p, int32_t d) { return encode_with_operand(p, OP_bz_depl, (uint32_t)d); }
codeptr c_call_depl(codeptr p, int32_t d) { return encode_with_operand(p, OP_call_depl, (uint32_t)d); }

codeptr c_intbios(codeptr p, int32_t n) { return encode_with_operand(p, OP_intbios, (uint32_t)n); }

codeptr compile_call(codeptr p, vmaddr fn) { return encode_with_operand(p, OP_call_dummy, fn); }
codeptr c_call_dummy(codeptr p) { return compile_call(p, host_routine_addr("f_dummy")); }
codeptr c_dummyprint(codeptr p) { return compile_call(p, host_routine_addr("f_dummyprint")); }

// Code blocks: "code" lays the fill instruction and a count word that
// "endcode" sets to the number of words between them.
codeptr lengthadr;
int ncode;
bool code_block_open;

codeptr c_code(codeptr p) {
    ncode++;
    p = encode_with_operand(p, OP_code, 0);
    lengthadr = p - 4;
    code_block_open = true;
    return p;
}

codeptr c_endcode(codeptr p) {
    store32(lengthadr, (p - lengthadr) / 4 - 1);
    code_block_open = false;
    return p;
}
