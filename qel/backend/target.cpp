// Encoders of the x86 back end. Each writes the x86 text of its instruction to
// every open text stream, in the order TASM, intel, AT&T, bytes, and then
// appends the instruction's code words at the position it is given.
//
// The fixed texts are the rows of x86text.def; the few texts with a value, a
// label name or a register name in them are written by the short functions
// below.
#include <initializer_list>
#include "core/hostint.h"
#include "core/machine.h"
#include "backend/target.h"

// r9 and rD are named bp and sp: their x86 numbers are those of bp (5) and
// sp (4), so that the bytes stream encodes the register the name says.
const int reg_num_x86[nregs] = {0, 2, 1, -1, -1, -1, -1, -1, -1, 5, 6, 3, 7, 4, -1, -1};
const char *const reg_name_x86[n_reg_names_x86] = {
    "ax", "dx", "cx", "", "", "", "", "", "", "bp", "si", "bx", "di", "sp",
};

// Appends one code word; a word that would not fit in code memory ends the
// assembly with "Code overflow".
codeptr machine::emit_word(codeptr p, uint32_t w) {
    if (p < cod_base || p > cod_end - 4) code_overflow();
    store32(p, w);
    return p + 4;
}

unsigned char *machine::code_bytes(codeptr p, uint32_t n) {
    if ((uint64_t)p + n > cod_end) code_overflow();
    return vm_ptr(p, n, "write");
}

void machine::asm_call_ext(const char *name) {
    if (!assembly.f_tasm) return;
    std::fputs(" mov [word ptr sdx],dx\n mov [word ptr scx],cx\n mov [word ptr ssi],si\n"
               " mov [word ptr sbx],bx\n mov [word ptr sdi],di\n",
               assembly.f_tasm);
    std::fprintf(assembly.f_tasm, " lea bp,_%s\n call bp\n", name);
    std::fputs(" mov dx,[word ptr sdx]\n mov cx,[word ptr scx]\n mov si,[word ptr ssi]\n"
               " mov bx,[word ptr sbx]\n mov di,[word ptr sdi]\n",
               assembly.f_tasm);
}

codeptr machine::emit_op(codeptr p, op_id id) { return emit_word(p, codewords[id].word); }

codeptr machine::encode_with_operand(codeptr p, op_id id, uint32_t operand) {
    p = emit_op(p, id);
    return emit_word(p, operand);
}

namespace {

// --- fixed texts -------------------------------------------------------------

struct fixed_text {
    op_id id;
    bool local_label;
    const char *tasm, *call, *tasm_after, *intel, *att, *bytes;
};

constexpr fixed_text fixed_texts[] = {
#define T(id, tasm, call, after, intel, att, bytes)                                                \
    {OP_##id, false, tasm, call, after, intel, att, bytes},
#define TL(id, tasm, call, after, intel, att, bytes)                                               \
    {OP_##id, true, tasm, call, after, intel, att, bytes},
#include "backend/x86text.def"
#undef T
#undef TL
};
constexpr int n_fixed_texts = sizeof fixed_texts / sizeof fixed_texts[0];

constexpr int fixed_text_index(op_id id) {
    for (int i = 0; i < n_fixed_texts; i++)
        if (fixed_texts[i].id == id) return i;
    return -1;
}

// One text to one stream. label is the stream's local label number, used by
// the texts that hold one and ignored by the others.
void put_text(FILE *f, const char *text, int label) {
    if (f && text) std::fprintf(f, text, label, label);
}

int next_label(FILE *f, host_int &counter) { return f ? ++counter : 0; }

void write_fixed(machine &m, const fixed_text &t) {
    int lt = 0, li = 0, la = 0;
    if (t.local_label) {
        lt = next_label(m.assembly.f_tasm, m.assembly.label_tasm);
        li = next_label(m.assembly.f_asmi, m.assembly.label_asmi);
        la = next_label(m.assembly.f_asml, m.assembly.label_asml);
    }
    put_text(m.assembly.f_tasm, t.tasm, lt);
    if (t.call) m.asm_call_ext(t.call);
    put_text(m.assembly.f_tasm, t.tasm_after, lt);
    put_text(m.assembly.f_asmi, t.intel, li);
    put_text(m.assembly.f_asml, t.att, la);
    put_text(m.assembly.f_x86, t.bytes, 0);
}

// --- texts with one value or name --------------------------------------------

// The four streams' formats of one instruction, each taking one argument.
struct stream_formats {
    const char *tasm, *intel, *att, *bytes;
};

template <typename Arg>
void write_formats(machine &m, const stream_formats &t, Arg arg) {
    FILE *const streams[] = {m.assembly.f_tasm, m.assembly.f_asmi, m.assembly.f_asml,
                             m.assembly.f_x86};
    const char *const texts[] = {t.tasm, t.intel, t.att, t.bytes};
    for (int i = 0; i < 4; i++)
        if (streams[i] && texts[i]) std::fprintf(streams[i], texts[i], arg);
}

// In AT&T syntax the source comes first, an immediate has "$" (a bare 0
// would be the word at address 0) and a displacement stands before the
// parenthesised base register.
constexpr stream_formats load_displaced = {" mov ax,[si+0%Xh]\n", " mov %%ax,[%%si+0x%X]\n",
                                           " mov 0x%X(%%si),%%ax\n", " .byte 0x8B, 0x44, 0x%X\n"};
constexpr stream_formats store_displaced = {" mov [si+0%Xh],ax\n", " mov [%%si+0x%X],%%ax\n",
                                            " mov %%ax,0x%X(%%si)\n", " .byte 0x89, 0x44, 0x%X\n"};
constexpr stream_formats branch_positive = {" cmp ax,0\n jge %s\n", " cmp %%ax,0\n jge %s\n",
                                            " cmp $0,%%ax\n jge %s\n",
                                            " .byte 0x3D, 0, 0\n jge %s\n"};
constexpr stream_formats branch_zero = {" cmp ax,0\n je %s\n", " cmp %%ax,0\n je %s\n",
                                        " cmp $0,%%ax\n je %s\n", " .byte 0x3D, 0, 0\n je %s\n"};
constexpr stream_formats call_label = {" call %s\n", " call %s\n", " call %s\n", " call %s\n"};
constexpr stream_formats software_interrupt = {" int 0%Xh\n", nullptr, nullptr, nullptr};

// --- immediate loads -----------------------------------------------------------

struct imm_register {
    const char *name;  // x86 register
    unsigned opcode;   // mov of a 16-bit immediate into it
};

// A load of a label's address (an lea; in the bytes stream the label's offset
// from main), else of the number n.
void write_imm(machine &m, const imm_register &r, uint32_t n, const char *label) {
    if (label && label[0]) {
        if (m.assembly.f_tasm) std::fprintf(m.assembly.f_tasm, " lea %s,[%s]\n", r.name, label);
        if (m.assembly.f_asmi) std::fprintf(m.assembly.f_asmi, " lea %%%s,[%s]\n", r.name, label);
        if (m.assembly.f_asml) std::fprintf(m.assembly.f_asml, " lea (%s),%%%s\n", label, r.name);
        if (m.assembly.f_x86)
            std::fprintf(m.assembly.f_x86, " .byte 0x%X\n .word %s-main\n", r.opcode, label);
        return;
    }
    if (m.assembly.f_tasm) std::fprintf(m.assembly.f_tasm, " mov %s,0%Xh\n", r.name, n);
    if (m.assembly.f_asmi) std::fprintf(m.assembly.f_asmi, " mov %%%s,0x%X\n", r.name, n);
    if (m.assembly.f_asml) std::fprintf(m.assembly.f_asml, " mov $0x%X,%%%s\n", n, r.name);
    if (m.assembly.f_x86)
        std::fprintf(m.assembly.f_x86, " .byte 0x%X, 0x%X, 0x%X\n", r.opcode, n & 0xFFu,
                     (n & 0xFF00u) >> 8);
}

codeptr encode_imm(machine &m, codeptr p, op_id id, const imm_register &r, int32_t value,
                   const char *label) {
    write_imm(m, r, host_print_hex(value), label);
    return m.encode_with_operand(p, id, (uint32_t)value);
}

}  // namespace

// --- register moves --------------------------------------------------------------

bool has_x86_register(int r) {
    return r >= 0 && r < n_reg_names_x86 && reg_name_x86[r][0] != 0 && reg_num_x86[r] >= 0;
}

// A move between registers that both live in x86 registers becomes a mov;
// any other move is only a VM move, and each stream shows it as a comment.
void machine::write_move(int d, int s) {
    if (!has_x86_register(d) || !has_x86_register(s)) {
        if (assembly.f_tasm)
            std::fprintf(assembly.f_tasm, "; r%X=r%X: no x86 counterpart\n", (unsigned)d,
                         (unsigned)s);
        for (FILE *f : {assembly.f_asmi, assembly.f_asml, assembly.f_x86})
            if (f) std::fprintf(f, "# r%X=r%X: no x86 counterpart\n", (unsigned)d, (unsigned)s);
        return;
    }
    const char *dn = reg_name_x86[d], *sn = reg_name_x86[s];
    if (assembly.f_tasm) std::fprintf(assembly.f_tasm, " mov %s,%s\n", dn, sn);
    if (assembly.f_asmi) std::fprintf(assembly.f_asmi, " mov %%%s,%%%s\n", dn, sn);
    if (assembly.f_asml) std::fprintf(assembly.f_asml, " mov %%%s,%%%s\n", sn, dn);
    if (assembly.f_x86)
        std::fprintf(assembly.f_x86, " .byte 0x8B, 0x%X\n",
                     0xC0 + 8 * reg_num_x86[d] + reg_num_x86[s]);
}

// --- the encoders ------------------------------------------------------------------

// Every row that takes only the position and has no encoder of its own
// (K_NONE) has its text here.
#define X(id, word, nwords, form, r0, r1, r2, kind, name)                                          \
    static_assert(kind != K_NONE || fixed_text_index(OP_##id) >= 0,                                \
                  "c_" #id " needs its row in x86text.def");
#include "core/codewords.def"
#undef X

// The encoders of the instructions whose text is fixed: the text, then the
// code word.
#define T(id, tasm, call, after, intel, att, bytes)                                                \
    codeptr machine::c_##id(codeptr p) {                                                           \
        constexpr int t = fixed_text_index(OP_##id);                                               \
        write_fixed(*this, fixed_texts[t]);                                                        \
        return emit_op(p, OP_##id);                                                                \
    }
#define TL T
#include "backend/x86text.def"
#undef T
#undef TL

codeptr machine::c_mov_r0_im(codeptr p, int32_t value, const char *name) {
    return encode_imm(*this, p, OP_mov_r0_im, {"ax", 0xB8}, value, name);
}
codeptr machine::c_mov_r1_im(codeptr p, int32_t value, const char *name) {
    return encode_imm(*this, p, OP_mov_r1_im, {"dx", 0xBA}, value, name);
}
codeptr machine::c_mov_ra_im(codeptr p, int32_t value, const char *name) {
    return encode_imm(*this, p, OP_mov_ra_im, {"si", 0xBE}, value, name);
}

codeptr machine::c_mov_r_r(codeptr p, int d, int s) {
    write_move(d, s);
    return emit_word(p, move_word((uint32_t)d, (uint32_t)s));
}

codeptr machine::c_mov_r0_cont_ra_plus_im(codeptr p, int32_t offset) {
    write_formats(*this, load_displaced, host_print_hex(offset));
    return encode_with_operand(p, OP_mov_r0_cont_ra_plus_im, (uint32_t)offset);
}
codeptr machine::c_mov_cont_ra_plus_im_r0(codeptr p, int32_t offset) {
    write_formats(*this, store_displaced, host_print_hex(offset));
    return encode_with_operand(p, OP_mov_cont_ra_plus_im_r0, (uint32_t)offset);
}

// The x86 text of a jump or call names its target by the label most recently
// referenced in the source.
codeptr machine::c_bp_depl(codeptr p, int32_t d) {
    write_formats(*this, branch_positive, (const char *)assembly.last_label);
    return encode_with_operand(p, OP_bp_depl, (uint32_t)d);
}
codeptr machine::c_bz_depl(codeptr p, int32_t d) {
    write_formats(*this, branch_zero, (const char *)assembly.last_label);
    return encode_with_operand(p, OP_bz_depl, (uint32_t)d);
}
codeptr machine::c_call_depl(codeptr p, int32_t d) {
    write_formats(*this, call_label, (const char *)assembly.last_label);
    return encode_with_operand(p, OP_call_depl, (uint32_t)d);
}

codeptr machine::c_intbios(codeptr p, int32_t n) {
    write_formats(*this, software_interrupt, host_print_hex(n));
    return encode_with_operand(p, OP_intbios, (uint32_t)n);
}

// Calls of built-in host routines exist only in the VM: no x86 text.
codeptr machine::compile_call(codeptr p, vmaddr fn) {
    return encode_with_operand(p, OP_call_dummy, fn);
}
codeptr machine::c_call_dummy(codeptr p) { return compile_call(p, host_routine_addr("f_dummy")); }
codeptr machine::c_dummyprint(codeptr p) {
    return compile_call(p, host_routine_addr("f_dummyprint"));
}

// --- code blocks ---------------------------------------------------------------
//
// VM: the fill instruction, a count word that "endcode" sets to the number of
// block words, then the block. x86: a call of _fillmem, a count byte (the
// distance of the labels b<n> and a<n>), then the block. Blocks are numbered
// by ncode, which counts in both passes.

codeptr machine::c_code(codeptr p) {
    assembly.ncode++;
    if (assembly.f_tasm) {
        std::fputs(" lea bp,_fillmem\n call bp\n", assembly.f_tasm);
        std::fprintf(assembly.f_tasm, " db b%d-a%d\na%d:\n", assembly.ncode, assembly.ncode,
                     assembly.ncode);
    }
    p = encode_with_operand(p, OP_code, 0);
    assembly.lengthadr = p - 4;
    assembly.code_block_open = true;
    return p;
}

codeptr machine::c_endcode(codeptr p) {
    if (assembly.f_tasm) std::fprintf(assembly.f_tasm, "b%d:\n", assembly.ncode);
    store32(assembly.lengthadr, (p - assembly.lengthadr) / 4 - 1);
    assembly.code_block_open = false;
    return p;
}

// --- what reaches the TASM text --------------------------------------------------

bool has_tasm_text(op_id id, const int32_t *operands) {
    switch (codewords[id].kind) {
        case K_NONE: {
            const fixed_text &t = fixed_texts[fixed_text_index(id)];
            return t.tasm || t.call || t.tasm_after;
        }
        case K_HOSTCALL: return false;
        case K_RR: return has_x86_register(operands[0]) && has_x86_register(operands[1]);
        default: return true;
    }
}
