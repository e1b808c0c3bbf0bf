// The encoders of the x86 back end: each writes the x86 text of its
// instruction to every open text stream and appends the instruction's code
// words at the position it is given, returning the position after them.
#pragma once
#include "qel.h"

// Register map of generated code: the x86 register number and name of each
// VM register. r3 to r8 and rE, rF have no x86 counterpart (number -1, empty
// or no name).
constexpr int n_reg_names_x86 = 14;   // names exist for r0 .. rD
extern const int reg_num_x86[nregs];
extern const char *const reg_name_x86[n_reg_names_x86];

// Local labels of the register-indirect branches, one counter per stream
// with labels; each moves only while its stream is open.
extern int label_tasm, label_asmi, label_asml;

// Writes the TASM call sequence of the runtime routine _name: the VM
// registers saved, a near call through bp, the registers restored.
void asm_call_ext(const char *name);

// Immediate loads: the value, and the label name ("" for a number).
codeptr c_mov_r0_im(codeptr p, int32_t value, const char *name);
codeptr c_mov_r1_im(codeptr p, int32_t value, const char *name);
codeptr c_mov_ra_im(codeptr p, int32_t value, const char *name);

// Register move rd = rs.
codeptr c_mov_r_r(codeptr p, int d, int s);

// Displaced access: the byte offset as written in the source.
codeptr c_mov_r0_cont_ra_plus_im(codeptr p, int32_t offset);
codeptr c_mov_cont_ra_plus_im_r0(codeptr p, int32_t offset);

// Jumps and calls to a label: the displacement (0; fixed up by setbradr).
codeptr c_bp_depl(codeptr p, int32_t displacement);
codeptr c_bz_depl(codeptr p, int32_t displacement);
codeptr c_call_depl(codeptr p, int32_t displacement);

// Software interrupt n.
codeptr c_intbios(codeptr p, int32_t n);

// A call of the built-in host routine at VM address fn (no x86 text).
codeptr compile_call(codeptr p, vmaddr fn);

// Every other encoder takes only the position.
#define X(id, word, nwords, form, r0, r1, r2, kind, name) ENCODER_##kind(id)
#define ENCODER_K_NONE(id) codeptr c_##id(codeptr p);
#define ENCODER_K_CODE(id) codeptr c_##id(codeptr p);
#define ENCODER_K_ENDCODE(id) codeptr c_##id(codeptr p);
#define ENCODER_K_HOSTCALL(id) codeptr c_##id(codeptr p);
#define ENCODER_K_IMM(id)
#define ENCODER_K_RR(id)
#define ENCODER_K_DISP1(id)
#define ENCODER_K_DISP2(id)
#define ENCODER_K_BRANCH(id)
#define ENCODER_K_INT(id)
#define ENCODER_K_NOFORM(id)
#include "codewords.def"
#undef X
