// Encoders of the x86 back end. Each writes the x86 text of its instruction to
// every open text stream, in the order TASM, intel, AT&T, bytes, and then
// appends the instruction's code words at the position it is given.
//
// The fixed texts are the rows of x86text.def; the few texts with a value, a
// label name or a register name in them are written by the short functions
// below. Each text goes to its stream with one call, made without printf.
#include <initializer_list>
#include "core/hostint.h"
#include "core/machine.h"
#include "core/text_buffer.h"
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
    text_buffer t(assembly.f_tasm);
    t.text(" mov [word ptr sdx],dx\n mov [word ptr scx],cx\n mov [word ptr ssi],si\n"
           " mov [word ptr sbx],bx\n mov [word ptr sdi],di\n");
    t.text(" lea bp,_").text(name).text("\n call bp\n");
    t.text(" mov dx,[word ptr sdx]\n mov cx,[word ptr scx]\n mov si,[word ptr ssi]\n"
           " mov bx,[word ptr sbx]\n mov di,[word ptr sdi]\n");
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

// A text of a row without a local label as it is written: the format with
// each "%%" made one "%" (such a row has no other directive).
constexpr size_t text_room = 128;
struct written_text {
    char text[text_room] = {};
    size_t length = 0;
    bool has_directive = false;  // a "%" that is not "%%"
};
constexpr written_text unescaped(const char *format) {
    written_text t{};
    for (const char *s = format; s && *s; s++) {
        if (s[0] == '%') {
            if (s[1] != '%') t.has_directive = true;
            s++;
        }
        t.text[t.length++] = *s;  // out of bounds: not a constant, so no build
    }
    return t;
}

struct written_row {
    written_text tasm, tasm_after, intel, att, bytes;
};
struct written_rows {
    written_row row[n_fixed_texts];
};
constexpr written_rows make_written_rows() {
    written_rows w{};
    for (int i = 0; i < n_fixed_texts; i++) {
        const fixed_text &t = fixed_texts[i];
        w.row[i] = {unescaped(t.tasm), unescaped(t.tasm_after), unescaped(t.intel),
                    unescaped(t.att), unescaped(t.bytes)};
    }
    return w;
}
constexpr written_rows written = make_written_rows();

constexpr bool no_directive_but_labels() {
    for (int i = 0; i < n_fixed_texts; i++) {
        const written_row &w = written.row[i];
        const bool any = w.tasm.has_directive || w.tasm_after.has_directive ||
                         w.intel.has_directive || w.att.has_directive || w.bytes.has_directive;
        if (any && !fixed_texts[i].local_label) return false;
    }
    return true;
}
static_assert(no_directive_but_labels(), "only a TL row's texts take a value");

// One text to one stream. label is the stream's local label number, used by
// the texts that hold one (a TL row's, which go through printf); the others
// are written as they are.
void put_text(FILE *f, const char *format, const written_text &text, bool local_label, int label) {
    if (!f || !format) return;
    if (local_label)
        std::fprintf(f, format, label, label);
    else if (text.length)
        std::fwrite(text.text, 1, text.length, f);
}

int next_label(FILE *f, host_int &counter) { return f ? ++counter : 0; }

void write_fixed(machine &m, int row) {
    const fixed_text &t = fixed_texts[row];
    const written_row &w = written.row[row];
    const bool labels = t.local_label;
    int lt = 0, li = 0, la = 0;
    if (labels) {
        lt = next_label(m.assembly.f_tasm, m.assembly.label_tasm);
        li = next_label(m.assembly.f_asmi, m.assembly.label_asmi);
        la = next_label(m.assembly.f_asml, m.assembly.label_asml);
    }
    put_text(m.assembly.f_tasm, t.tasm, w.tasm, labels, lt);
    if (t.call) m.asm_call_ext(t.call);
    put_text(m.assembly.f_tasm, t.tasm_after, w.tasm_after, labels, lt);
    put_text(m.assembly.f_asmi, t.intel, w.intel, labels, li);
    put_text(m.assembly.f_asml, t.att, w.att, labels, la);
    put_text(m.assembly.f_x86, t.bytes, w.bytes, labels, 0);
}

// --- texts with one value or name --------------------------------------------

// The four streams' texts of one instruction, each a text before its one
// value and a text after it (no before: nothing goes to that stream).
struct around_value {
    const char *before, *after;
};
struct stream_formats {
    around_value tasm, intel, att, bytes;
};

// The value as "%X" writes it, or a name as it is.
void put_value(text_buffer &t, uint32_t v) { t.hex(v); }
void put_value(text_buffer &t, const char *name) { t.text(name); }

template <typename Arg>
void write_formats(machine &m, const stream_formats &t, Arg arg) {
    FILE *const streams[] = {m.assembly.f_tasm, m.assembly.f_asmi, m.assembly.f_asml,
                             m.assembly.f_x86};
    const around_value *const texts[] = {&t.tasm, &t.intel, &t.att, &t.bytes};
    for (int i = 0; i < 4; i++) {
        if (!streams[i] || !texts[i]->before) continue;
        text_buffer out(streams[i]);
        out.text(texts[i]->before);
        put_value(out, arg);
        out.text(texts[i]->after);
    }
}

// In AT&T syntax the source comes first, an immediate has "$" (a bare 0
// would be the word at address 0) and a displacement stands before the
// parenthesised base register.
constexpr stream_formats load_displaced = {{" mov ax,[si+0", "h]\n"},
                                           {" mov %ax,[%si+0x", "]\n"},
                                           {" mov 0x", "(%si),%ax\n"},
                                           {" .byte 0x8B, 0x44, 0x", "\n"}};
constexpr stream_formats store_displaced = {{" mov [si+0", "h],ax\n"},
                                            {" mov [%si+0x", "],%ax\n"},
                                            {" mov %ax,0x", "(%si)\n"},
                                            {" .byte 0x89, 0x44, 0x", "\n"}};
constexpr stream_formats branch_positive = {{" cmp ax,0\n jge ", "\n"},
                                            {" cmp %ax,0\n jge ", "\n"},
                                            {" cmp $0,%ax\n jge ", "\n"},
                                            {" .byte 0x3D, 0, 0\n jge ", "\n"}};
constexpr stream_formats branch_zero = {{" cmp ax,0\n je ", "\n"},
                                        {" cmp %ax,0\n je ", "\n"},
                                        {" cmp $0,%ax\n je ", "\n"},
                                        {" .byte 0x3D, 0, 0\n je ", "\n"}};
constexpr stream_formats call_label = {
    {" call ", "\n"}, {" call ", "\n"}, {" call ", "\n"}, {" call ", "\n"}};
constexpr stream_formats software_interrupt = {
    {" int 0", "h\n"}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};

// --- immediate loads -----------------------------------------------------------

struct imm_register {
    const char *name;  // x86 register
    unsigned opcode;   // mov of a 16-bit immediate into it
};

// A load of a label's address (an lea; in the bytes stream the label's offset
// from main), else of the number n.
void write_imm(machine &m, const imm_register &r, uint32_t n, const char *label) {
    assembly_state &a = m.assembly;
    if (label && label[0]) {
        if (a.f_tasm)
            text_buffer(a.f_tasm).text(" lea ").text(r.name).text(",[").text(label).text("]\n");
        if (a.f_asmi)
            text_buffer(a.f_asmi).text(" lea %").text(r.name).text(",[").text(label).text("]\n");
        if (a.f_asml)
            text_buffer(a.f_asml).text(" lea (").text(label).text("),%").text(r.name).text("\n");
        if (a.f_x86)
            text_buffer(a.f_x86)
                .text(" .byte 0x")
                .hex(r.opcode)
                .text("\n .word ")
                .text(label)
                .text("-main\n");
        return;
    }
    if (a.f_tasm) text_buffer(a.f_tasm).text(" mov ").text(r.name).text(",0").hex(n).text("h\n");
    if (a.f_asmi) text_buffer(a.f_asmi).text(" mov %").text(r.name).text(",0x").hex(n).text("\n");
    if (a.f_asml) text_buffer(a.f_asml).text(" mov $0x").hex(n).text(",%").text(r.name).text("\n");
    if (a.f_x86)
        text_buffer(a.f_x86)
            .text(" .byte 0x")
            .hex(r.opcode)
            .text(", 0x")
            .hex(n & 0xFFu)
            .text(", 0x")
            .hex((n & 0xFF00u) >> 8)
            .text("\n");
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
        for (FILE *f : {assembly.f_tasm, assembly.f_asmi, assembly.f_asml, assembly.f_x86})
            if (f)
                text_buffer(f)
                    .text(f == assembly.f_tasm ? "; r" : "# r")
                    .hex((unsigned)d)
                    .text("=r")
                    .hex((unsigned)s)
                    .text(": no x86 counterpart\n");
        return;
    }
    const char *dn = reg_name_x86[d], *sn = reg_name_x86[s];
    if (assembly.f_tasm)
        text_buffer(assembly.f_tasm).text(" mov ").text(dn).text(",").text(sn).text("\n");
    if (assembly.f_asmi)
        text_buffer(assembly.f_asmi).text(" mov %").text(dn).text(",%").text(sn).text("\n");
    if (assembly.f_asml)
        text_buffer(assembly.f_asml).text(" mov %").text(sn).text(",%").text(dn).text("\n");
    if (assembly.f_x86)
        text_buffer(assembly.f_x86)
            .text(" .byte 0x8B, 0x")
            .hex((unsigned)(0xC0 + 8 * reg_num_x86[d] + reg_num_x86[s]))
            .text("\n");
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
        write_fixed(*this, t);                                                                     \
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
