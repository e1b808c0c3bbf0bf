// compile_op: one source instruction, already cut into a form and operands,
// becomes code words; labels, jumps to labels and the data directives.
#include <cstring>
#include <initializer_list>
#include "hostint.h"
#include "machine.h"
#include "target.h"

any machine::value_of_label(const char *name) {
    for (int i = 0; i < nlab; i++)
        if (std::strcmp(label[i].name, name) == 0) return label[i].value;
    any none;
    none.u = 0;
    return none;
}

void machine::setbradr(codeptr from, codeptr to) {
    store32(from + 4, (uint32_t)(addr_diff(to, addr_step(from, 8)) >> 2));
}

void machine::write_all_streams(const char *fmt, const char *arg) {
    for (FILE *f : {f_tasm, f_asmi, f_asml, f_x86})
        if (f) std::fprintf(f, fmt, arg);
}


// ":name" defines a label at the current position. The table holds one
// entry fewer than its size: the label that would fill it is one too many.
bool machine::define_label(codeptr p, const char *name) {
    size_t n = std::strlen(name);
    if (n == 0 || n >= (size_t)label_name_size) return false;   // cannot be stored
    if (nlab >= max_labels - 1) fatal("Too much labels");
    std::memcpy(label[nlab].name, name, n + 1);
    label[nlab].value.u = p;
    nlab++;
    write_all_streams("%s:\n", name);
    return true;
}

// Data directives: "align", "res", "db", "dw". False when the form is none
// of them.
bool machine::data_directive(codeptr *pp, const char *form, int32_t a0) {
    codeptr p = *pp;
    if (std::strcmp(form, "align") == 0) {
        if (f_tasm) std::fprintf(f_tasm, " align %d\n", a0);
        for (FILE *f : {f_asmi, f_asml, f_x86})
            if (f) std::fprintf(f, " .align %d\n", a0);
    } else if (std::strcmp(form, "res") == 0) {
        if (f_tasm) std::fprintf(f_tasm, " db 0%Xh dup (0)\n", a0);
        for (FILE *f : {f_asmi, f_asml, f_x86})
            if (f) std::fprintf(f, " .space 0x%X, 0\n", a0);
        uint64_t next = (uint64_t)p + (uint32_t)a0;
        if (next >= cod_end) fatal("Code overflow");
        p = (codeptr)next;
    } else if (std::strcmp(form, "db") == 0) {
        if (f_tasm) std::fprintf(f_tasm, " db 0%Xh\n", a0);
        *code_bytes(p, 1) = (unsigned char)a0;
        p += 1;
    } else if (std::strcmp(form, "dw") == 0) {
        if (f_tasm) std::fprintf(f_tasm, " dw 0%Xh\n", a0);
        p = emit_word(p, (uint32_t)a0);
    } else {
        return false;
    }
    *pp = p;
    return true;
}

namespace {

bool operands_fit(const codeword_row &row, const int32_t *a) {
    for (int i = 0; i < 3; i++)
        if (row.req[i] != ANY && row.req[i] != a[i]) return false;
    return true;
}

} // namespace

// Calls the encoder of row with the operands; false when the row cannot be
// encoded here (a code block directive that does not fit the open block).
bool machine::encode_row(codeptr *pp, const codeword_row &row, const int32_t *a, char largs[][200]) {
    codeptr p = *pp;
    switch (row.id) {
#define X(id, word, nwords, form, r0, r1, r2, kind, name) CALL_##kind(id)
#define CALL_K_NONE(id) case OP_##id: p = c_##id(p); break;
#define CALL_K_HOSTCALL(id) case OP_##id: p = c_##id(p); break;
#define CALL_K_IMM(id) case OP_##id: p = c_##id(p, a[1], largs[1]); break;
#define CALL_K_RR(id) case OP_##id: p = c_##id(p, a[0], a[1]); break;
#define CALL_K_DISP2(id) case OP_##id: p = c_##id(p, a[2]); break;
#define CALL_K_DISP1(id) case OP_##id: p = c_##id(p, a[1]); break;
#define CALL_K_BRANCH(id) case OP_##id: p = c_##id(p, 0); setbradr(*pp, (codeptr)a[0]); break;
#define CALL_K_INT(id) case OP_##id: p = c_##id(p, a[0]); break;
#define CALL_K_CODE(id) case OP_##id: if (code_block_open) return false; p = c_##id(p); break;
#define CALL_K_ENDCODE(id) case OP_##id: if (!code_block_open) return false; p = c_##id(p); break;
#define CALL_K_NOFORM(id)
#include "codewords.def"
#undef X
    default: return false;
    }
    *pp = p;
    return true;
}

codeptr machine::compile_op(codeptr p, const char *form, int, const int32_t *iargs,
                   char largs[][200], const char *line) {
    if (form[0] == ':') {
        if (!define_label(p, form + 1)) report_invalid(line);
        if (p >= cod_end) fatal("Code overflow");
        return p;
    }
    if (data_directive(&p, form, iargs[0])) return p;
    if (form[0] != 0) {
        bool done = false;
        for (const codeword_row &row : codewords) {
            if (row.kind == K_NOFORM || std::strcmp(row.form, form) != 0) continue;
            if (!operands_fit(row, iargs)) continue;
            done = encode_row(&p, row, iargs, largs);
            break;
        }
        if (!done) report_invalid(line);
    }
    if (p >= cod_end) fatal("Code overflow");
    return p;
}
