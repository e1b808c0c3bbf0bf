// compile_op: one source instruction, already cut into a form and operands,
// becomes code words; labels, jumps to labels and the data directives.
#include <cstring>
#include <initializer_list>
#include "core/hostint.h"
#include "core/machine.h"
#include "core/text_buffer.h"
#include "assembler/form_index.h"
#include "assembler/suggest.h"
#include "backend/target.h"

// Label names count to their first 31 characters, the part a definition
// keeps.
const label_entry *machine::find_label(const char *name) const {
    const int e = assembly.labels_by_name.first(assembly.label, name);
    return e < 0 ? nullptr : &assembly.label[e];
}

void machine::setbradr(codeptr from, codeptr to) {
    store32(from + 4, (uint32_t)(addr_diff(to, addr_step(from, 8)) >> 2));
}

// A label line, "NAME:", in every open stream.
static void write_label_line(assembly_state &a, const char *name) {
    for (FILE *f : {a.f_tasm, a.f_asmi, a.f_asml, a.f_x86})
        if (f) text_buffer(f).text(name).text(":\n");
}

namespace {

// The label name as the line writes it: what follows the colon, blanks left
// out, up to a comment or the line end.
void written_label(const char *line, char *name, size_t size) {
    const char *s = std::strchr(line, ':');
    size_t n = 0;
    for (s = s ? s + 1 : ""; *s && *s != '%' && *s != '\n' && *s != '\r'; s++)
        if (*s != ' ' && *s != '\t' && n + 1 < size) name[n++] = *s;
    name[n] = 0;
}

}  // namespace

// A definition whose name lost characters: operand characters (digits,
// upper-case A to F, "@" references) are not part of it, and only its first
// 31 characters are kept.
void machine::warn_cut_label(const char *line, const char *name) {
    char written[200];
    written_label(line, written, sizeof written);
    const bool long_name = std::strlen(name) >= (size_t)label_name_size;
    const bool operands_out = std::strncmp(written, name, sizeof written) != 0;
    if (!long_name && !operands_out) return;
    const char *why = operands_out && long_name ? "digits and upper-case A-F are operands, not "
                                                  "name characters; names keep 31 characters"
                      : operands_out ? "digits and upper-case A-F are operands, not name characters"
                                     : "names keep 31 characters";
    diagnose(severity::warning, "label name '%s' defines '%.31s' (%s)", written, name, why);
}

// ":name" defines a label at the current position. The table holds one
// entry fewer than its size: the label that would fill it is one too many.
// A name is kept to 31 characters; a name defined twice keeps its first
// definition.
bool machine::define_label(codeptr p, const char *name, const char *line) {
    if (name[0] == 0) return false;
    if (assembly.nlab >= max_labels - 1) {
        // The table fills in the second pass, at a line that depends on how
        // many labels follow; the one too many is the first pass's 128th.
        src_line = assembly.label[max_labels / 2 - 1].line;
        assembly_fatal("Too much labels", "too many labels: a source defines at most 127");
    }
    if (reports_definitions()) {
        warn_cut_label(line, name);
        const label_index &index = assembly.labels_by_name;
        for (int i = index.first(assembly.label, name); i >= 0; i = index.next(i))
            if (i >= assembly.pass_labels)
                diagnose(
                    severity::warning,
                    "label '%.31s' is defined again; its definition at line %d is the one used",
                    name, assembly.label[i].line);
    }
    std::snprintf(assembly.label[assembly.nlab].name, label_name_size, "%s", name);
    assembly.label[assembly.nlab].value.u = p;
    assembly.label[assembly.nlab].line = src_line;
    assembly.labels_by_name.add(assembly.label, assembly.nlab);
    assembly.nlab++;
    write_label_line(assembly, assembly.label[assembly.nlab - 1].name);
    return true;
}

// Data directives: "align", "res", "db", "dw".
void machine::data_directive(codeptr *pp, data_directive_kind kind, int32_t a0) {
    codeptr p = *pp;
    switch (kind) {
        case data_directive_kind::align:
            if (assembly.f_tasm) std::fprintf(assembly.f_tasm, " align %d\n", a0);
            for (FILE *f : {assembly.f_asmi, assembly.f_asml, assembly.f_x86})
                if (f) std::fprintf(f, " .align %d\n", a0);
            break;
        case data_directive_kind::res: {
            if (assembly.f_tasm)
                text_buffer(assembly.f_tasm).text(" db 0").hex((uint32_t)a0).text("h dup (0)\n");
            for (FILE *f : {assembly.f_asmi, assembly.f_asml, assembly.f_x86})
                if (f) text_buffer(f).text(" .space 0x").hex((uint32_t)a0).text(", 0\n");
            uint64_t next = (uint64_t)p + (uint32_t)a0;
            if (next >= cod_end) code_overflow();
            p = (codeptr)next;
            assembly.line_made = line_output::reserved;
            break;
        }
        case data_directive_kind::db:
            if (assembly.f_tasm)
                text_buffer(assembly.f_tasm).text(" db 0").hex((uint32_t)a0).text("h\n");
            *code_bytes(p, 1) = (unsigned char)a0;
            p += 1;
            assembly.line_made = line_output::bytes;
            break;
        case data_directive_kind::dw:
            if (assembly.f_tasm)
                text_buffer(assembly.f_tasm).text(" dw 0").hex((uint32_t)a0).text("h\n");
            p = emit_word(p, (uint32_t)a0);
            break;
        case data_directive_kind::none: break;
    }
    *pp = p;
}

namespace {

bool operands_fit(const codeword_row &row, const int32_t *a) {
    for (int i = 0; i < 3; i++)
        if (row.req[i] != ANY && row.req[i] != a[i]) return false;
    return true;
}

// Calls the encoder enc of a row of kind K with the operands a (the label
// names of the operands in largs); false when the row cannot be encoded
// here (a code block directive that does not fit the open block).
template <enc_kind K, typename Encoder>
bool encode_kind(machine &m, Encoder enc, codeptr *pp, const int32_t *a, char largs[][200]) {
    codeptr p = *pp;
    if constexpr (K == K_IMM) {
        p = (m.*enc)(p, a[1], largs[1]);
    } else if constexpr (K == K_RR) {
        p = (m.*enc)(p, a[0], a[1]);
    } else if constexpr (K == K_DISP2) {
        p = (m.*enc)(p, a[2]);
    } else if constexpr (K == K_DISP1) {
        p = (m.*enc)(p, a[1]);
    } else if constexpr (K == K_BRANCH) {
        p = (m.*enc)(p, 0);
        m.setbradr(*pp, (codeptr)a[0]);
    } else if constexpr (K == K_INT) {
        p = (m.*enc)(p, a[0]);
    } else if constexpr (K == K_CODE) {
        if (m.assembly.code_block_open) return false;
        p = (m.*enc)(p);
    } else if constexpr (K == K_ENDCODE) {
        if (!m.assembly.code_block_open) return false;
        p = (m.*enc)(p);
    } else {
        p = (m.*enc)(p);
    }
    *pp = p;
    return true;
}

}  // namespace

bool machine::encode_row(codeptr *pp, const codeword_row &row, const int32_t *a,
                         char largs[][200]) {
    switch (row.id) {
#define X(id, word, nwords, form, r0, r1, r2, kind, name)                                          \
    case OP_##id:                                                                                  \
        if constexpr (kind == K_NOFORM)                                                            \
            return false;                                                                          \
        else                                                                                       \
            return encode_kind<kind>(*this, &machine::c_##id, pp, a, largs);
#include "core/codewords.def"
#undef X
        default: return false;
    }
}

// "Invalid instruction <line>" for a line that no row encodes; why quotes
// the form as the line writes it, and the nearest forms follow.
void machine::report_unencoded(const char *line, const char *why, const char *form, bool form_known,
                               bool suggest) {
    // The reason and the suggestions are worked out only where they are
    // written: in the pass that gives the diagnostic, to a diagnostics stream.
    if (!reports_definitions() || !diag) {
        report_invalid(line, "%s", why);
        return;
    }
    char written[1000], reason[1100], hint[200] = "";
    written_form(line, written, sizeof written);
    std::snprintf(reason, sizeof reason, why, written);
    if (suggest) suggest_forms(form, line, form_known, hint, sizeof hint);
    report_invalid(line, "%s%s", reason, hint);
}

codeptr machine::compile_op(codeptr p, const char *form, int, const int32_t *iargs,
                            char largs[][200], const char *line) {
    if (form[0] == ':') {
        if (!define_label(p, form + 1, line)) report_invalid(line, "empty label name");
        if (p >= cod_end) code_overflow();
        return p;
    }
    const form_rows rows = look_up_form(form);
    if (rows.directive != data_directive_kind::none) {
        data_directive(&p, rows.directive, iargs[0]);
        return p;
    }
    if (form[0] != 0) {
        // Why no row encodes the line: no row has its form, its operands fit
        // none of the form's rows, or a code block directive is out of place.
        const char *why = "unknown form '%s'";
        bool form_known = false, suggest = true;
        for (int r = rows.first_row; r != no_row; r = next_row_of_form(r)) {
            const codeword_row &row = codewords[r];
            why = "operands not allowed in the form '%s'";
            form_known = true;
            if (!operands_fit(row, iargs)) continue;
            if (encode_row(&p, row, iargs, largs)) {
                why = nullptr;
                warn_no_x86(line, row.id, iargs);
            } else {
                why = row.kind == K_CODE ? "a code block is open already" : "no code block is open";
                suggest = false;
            }
            break;
        }
        if (why) report_unencoded(line, why, form, form_known, suggest);
    }
    if (p >= cod_end) code_overflow();
    return p;
}
