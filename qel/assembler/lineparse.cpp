// compile_string: one source line. The five line directives are handled
// here; every other line is cut into a form and hexadecimal operands for
// compile_op.
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include "core/machine.h"
#include "core/text_buffer.h"
#include "backend/target.h"

static constexpr bool is_hex_digit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
bool isdgt(int c) { return is_hex_digit(c); }

// The fixed message in every pass; the diagnostic, with the line's text
// without its line end, once.
void machine::report_invalid(const char *line, const char *why, ...) {
    std::fputs("Invalid instruction <", out);
    std::fputs(line, out);
    std::fputs(">\n", out);
    if (!reports_definitions()) return;
    // Without a diagnostics stream the error is only counted: its reason is
    // not worked out.
    if (!diag) {
        diagnose(severity::error, "%s", why);
        return;
    }
    char reason[200];
    va_list args;
    va_start(args, why);
    std::vsnprintf(reason, sizeof reason, why, args);
    va_end(args);
    diagnose(severity::error, "invalid instruction '%.*s': %s", (int)std::strcspn(line, "\r\n"),
             line, reason);
}

namespace {

constexpr size_t form_max = 99;    // characters of a form
constexpr size_t operand_max = 9;  // characters of one operand run
constexpr int max_operands = 8;
constexpr size_t label_ref_max = 199;  // characters of a label reference
constexpr size_t defword_name_max = 99;

bool starts_with(const char *s, const char *prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

constexpr bool ends_name(char c) {
    return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text of an "ascii" or "unicode" line: the rest of the line without its
// line end. A line that has none (the last line of a file) keeps all of its
// characters.
size_t directive_text(const char *rest, char *text, size_t size) {
    size_t n = std::strlen(rest);
    if (n > 0 && rest[n - 1] == '\n') n--;
    if (n >= size) n = size - 1;
    std::memcpy(text, rest, n);
    text[n] = 0;
    return n;
}

}  // namespace

codeptr machine::ascii_line(codeptr p, const char *rest) {
    char text[1000];
    size_t n = directive_text(rest, text, sizeof text);
    if (assembly.f_tasm) text_buffer(assembly.f_tasm).text(" db \"").bytes(text, n).text("\",0\n");
    std::memcpy(code_bytes(p, (uint32_t)n + 1), text, n + 1);
    assembly.line_made = line_output::bytes;
    return p + (uint32_t)n + 1;
}

codeptr machine::unicode_line(codeptr p, const char *rest) {
    char text[1000];
    size_t n = directive_text(rest, text, sizeof text);
    if (assembly.f_tasm) {
        text_buffer t(assembly.f_tasm);
        t.text(" db ");
        for (size_t i = 0; i < n; i++) t.text("0").hex((unsigned char)text[i]).text("h, 0, ");
        t.text("0, 0\n");
    }
    unsigned char *out = code_bytes(p, 2 * ((uint32_t)n + 1));
    for (size_t i = 0; i < n; i++) {
        out[2 * i] = (unsigned char)text[i];
        out[2 * i + 1] = 0;
    }
    out[2 * n] = out[2 * n + 1] = 0;
    assembly.line_made = line_output::bytes;
    return p + 2 * ((uint32_t)n + 1);
}

void machine::defword_text(const char *name) {
    int g = ++assembly.gnw;
    std::fprintf(assembly.f_tasm, "align 4\n");
    if (g == 1)
        std::fprintf(assembly.f_tasm, "w1: dw 0\n");
    else
        std::fprintf(assembly.f_tasm, "w%d: dw w%d\n", g, g - 1);
    std::fprintf(assembly.f_tasm, " dw 0\n dw c%d\n", g);
    for (int i = 0; i < 5; i++) std::fprintf(assembly.f_tasm, " dw 0\n");
    std::fprintf(assembly.f_tasm, " dw n%d\n dw 0\n", g);
    std::fprintf(assembly.f_tasm, "n%d: db '%s'\n db 0\n align 4\nc%d:\n", g, name, g);
}

// "defword NAME" lays a dictionary header at p; the code that follows it is
// the word's code.
codeptr machine::defword_line(codeptr p, const char *rest, const char *line) {
    while (*rest == ' ' || *rest == '\t') rest++;
    size_t n = 0;
    while (!ends_name(rest[n])) n++;
    if (n == 0 || n > defword_name_max) {
        report_invalid(line, n == 0 ? "defword without a name"
                                    : "defword name longer than 99 characters");
        return p;
    }
    char name[defword_name_max + 1];
    std::memcpy(name, rest, n);
    name[n] = 0;
    uint32_t nw = (uint32_t)n / 4 + 1;
    codeptr code = p + 20 + 4 * nw;
    unsigned char *header = code_bytes(p, 20 + 4 * nw);
    if (assembly.f_tasm) defword_text(name);
    const uint32_t fields[5] = {load32(chain_head_addr), code, 0, 0, p + 20};
    std::memcpy(header, fields, sizeof fields);
    std::memset(header + 20, 0, 4 * nw);
    std::memcpy(header + 20, name, n);
    store32(chain_head_addr, p);
    return code;
}

namespace {

// The parts of an ordinary line.
struct cut_line {
    char form[form_max + 1];
    int32_t iargs[max_operands];
    char largs[max_operands][200];
    int nargs;
};

// What each character is to the line cutter, from one table rather than a
// comparison per kind. A run of characters of one kind is measured first and
// its bound checked once, rather than a check per character.
enum class char_kind : uint8_t { form, end, blank, digit, label };
struct char_kinds {
    char_kind kind[256] = {};
    uint8_t digit[256] = {};   // the value of a hexadecimal digit
    bool ends_name[256] = {};  // ends a label reference: ends_name()
};
constexpr char_kinds make_char_kinds() {
    char_kinds t{};
    for (int c = 0; c < 256; c++) {
        if (is_hex_digit(c)) {
            t.kind[c] = char_kind::digit;
            t.digit[c] = (uint8_t)(c <= '9' ? c - '0' : c - 'A' + 10);
        }
        t.ends_name[c] = ends_name((char)c);
    }
    for (char c : {'\0', '\n', '\r', '%'}) t.kind[(unsigned char)c] = char_kind::end;
    for (char c : {' ', '\t'}) t.kind[(unsigned char)c] = char_kind::blank;
    t.kind[(unsigned char)'@'] = char_kind::label;
    return t;
}
constexpr char_kinds chars = make_char_kinds();

char_kind kind_of(char c) { return chars.kind[(unsigned char)c]; }

// The number of characters of kind at s (the NUL is of none but end).
size_t run_of(const char *s, char_kind kind) {
    size_t n = 0;
    while (kind_of(s[n]) == kind) n++;
    return n;
}

// The length of the label name at s.
size_t name_length(const char *s) {
    size_t n = 0;
    while (!chars.ends_name[(unsigned char)s[n]]) n++;
    return n;
}

// The label reference at s (past its "@") as operand k: null, with s past
// it, or why it makes the line invalid.
const char *cut_reference(machine &m, const char *&s, cut_line &out, int k) {
    const size_t n = name_length(s);
    if (n == 0) return "'@' without a label name";
    if (n > label_ref_max) return "label reference longer than 199 characters";
    std::memcpy(out.largs[k], s, n);
    out.largs[k][n] = 0;
    std::memcpy(m.assembly.last_label, s, n);
    m.assembly.last_label[n] = 0;
    const label_entry *e = m.find_label(out.largs[k]);
    out.iargs[k] = e ? e->value.i : 0;
    if (m.reports_references() && !e)
        m.diagnose(severity::warning, "undefined label '%s' (its value is 0)", out.largs[k]);
    s += n;
    if (*s) s++;  // the character after the name is passed over
    return nullptr;
}

// Cuts line into form and operands; null, or what makes the line invalid: a
// bound exceeded (form, operand run, number of operands, label reference) or
// an "@" without a name. A reference to a label that no pass defines is
// reported in the second pass. The form is every character of the line that
// is no blank and no part of an operand, up to a comment or the line end.
const char *cut(machine &m, const char *line, cut_line &out) {
    size_t nform = 0;
    out.nargs = 0;
    const char *s = line;
    for (;;) {
        s += run_of(s, char_kind::blank);
        const char_kind kind = kind_of(*s);
        if (kind == char_kind::end) break;
        if (kind == char_kind::form) {
            const size_t n = run_of(s, char_kind::form);
            if (n > form_max - nform) return "form longer than 99 characters";
            std::memcpy(out.form + nform, s, n);
            nform += n;
            s += n;
            continue;
        }
        if (out.nargs == max_operands) return "more than eight operands";
        int k = out.nargs++;
        out.largs[k][0] = 0;
        if (kind == char_kind::label) {
            s++;
            if (const char *why = cut_reference(m, s, out, k)) return why;
            continue;
        }
        const size_t n = run_of(s, char_kind::digit);
        if (n > operand_max) return "operand longer than 9 characters";
        uint32_t v = 0;
        for (size_t i = 0; i < n; i++) v = v * 16 + chars.digit[(unsigned char)s[i]];
        out.iargs[k] = (int32_t)v;
        s += n;
    }
    out.form[nform] = 0;
    for (int k = out.nargs; k < max_operands; k++) {
        out.iargs[k] = 0;  // an operand the line does not supply is 0
        out.largs[k][0] = 0;
    }
    return nullptr;
}

}  // namespace

codeptr machine::compile_string(codeptr p, const char *line) {
    assembly.line_made = line_output::words;
    // The directive a line starts with, told by its first character.
    switch (line[0]) {
        case 't':
            if (!starts_with(line, "tasm ")) break;
            if (assembly.f_tasm) text_buffer(assembly.f_tasm).text(line + 5).text("\n");
            return p;
        case 'r':
            if (starts_with(line, "rem ")) return p;
            break;
        case 'a':
            if (starts_with(line, "ascii ")) return ascii_line(p, line + 6);
            break;
        case 'u':
            if (starts_with(line, "unicode ")) return unicode_line(p, line + 8);
            break;
        case 'd':
            if (starts_with(line, "defword ")) return defword_line(p, line + 8, line);
            break;
    }
    cut_line parts;
    if (const char *why = cut(*this, line, parts)) {
        report_invalid(line, "%s", why);
        return p;
    }
    return compile_op(p, parts.form, parts.nargs, parts.iargs, parts.largs, line);
}
