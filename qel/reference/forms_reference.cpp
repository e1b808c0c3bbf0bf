// Prints the reference of the instruction forms (FORMS.md): for every row of
// the code-word table that has a source form, its example line, the code
// words the example assembles to, what it does and its TASM text, each
// example assembled here. Ends with status 1, naming the row, when a row
// has no example in forms.def, an example has no row, or an example
// assembles to another row: the reference then does not match the table.
#include <cstdio>
#include <cstring>
#include <string>
#include "assembler/forms.h"
#include "core/machine.h"

namespace {

// The label an example refers to ("bp @loop": loop), or "".
std::string label_of(const char *example) {
    const char *at = std::strchr(example, '@');
    return at ? std::string(at + 1) : std::string();
}

struct assembled {
    std::string words;  // the code words, blank-separated
    std::string tasm;   // the TASM lines, " / "-separated
    uint32_t first = 0;
    int nwords = 0;
};

// The TASM text's lines without their leading blank, joined by " / ".
std::string joined_lines(const std::string &text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        if (!out.empty()) out += " / ";
        out += line;
        start = end + 1;
    }
    return out;
}

// The register saves and loads around a call of a runtime routine, which
// the table leaves out (its header says so).
const char *const saves = "mov [word ptr sdx],dx / mov [word ptr scx],cx / mov [word ptr ssi],si / "
                          "mov [word ptr sbx],bx / mov [word ptr sdi],di / ";
const char *const loads = " / mov dx,[word ptr sdx] / mov cx,[word ptr scx] / "
                          "mov si,[word ptr ssi] / mov bx,[word ptr sbx] / mov di,[word ptr sdi]";

std::string without(std::string text, const std::string &part) {
    for (size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
    return text;
}

// Assembles the example on a new machine: its label defined first at the
// example's own position, a code block opened first for endcode; only the
// example's own line writes TASM text.
bool assemble(const form_example &f, assembled &a) {
    machine m;
    m.diag = nullptr;
    m.out = std::fopen("/dev/null", "w");
    if (!m.out) return false;
    m.init();
    codeptr p = cod_base;
    const std::string label = label_of(f.example);
    if (!label.empty()) p = m.compile_string(p, (":" + label + "\n").c_str());
    if (codewords[f.id].kind == K_ENDCODE) p = m.compile_string(p, "code\n");
    char *text = nullptr;
    size_t size = 0;
    m.assembly.f_tasm = open_memstream(&text, &size);
    const codeptr from = p;
    p = m.compile_string(p, (std::string(f.example) + "\n").c_str());
    std::fclose(m.assembly.f_tasm);
    m.assembly.f_tasm = nullptr;
    a.tasm = without(without(joined_lines(std::string(text, size)), saves), loads);
    std::free(text);
    std::fclose(m.out);
    m.out = stdout;
    for (codeptr w = from; w < p; w += 4, a.nwords++) {
        const uint32_t word = m.load32(w);
        if (a.nwords == 0) a.first = word;
        char hex[10];
        std::snprintf(hex, sizeof hex, "%08X", word);
        a.words += (a.words.empty() ? "" : " ") + std::string(hex);
    }
    return m.nerrors == 0;
}

// The example assembled to its own row: the row's word first (any register
// move for the move family), as many words as the row has.
bool is_its_row(const form_example &f, const assembled &a) {
    const codeword_row &row = codewords[f.id];
    if (row.kind == K_ENDCODE) return a.nwords == 0;
    const uint32_t mask = row.kind == K_RR ? 0xFFFF0000u : 0xFFFFFFFFu;
    return a.nwords == row.nwords && (a.first & mask) == row.word;
}

const form_example *example_of(op_id id) {
    const form_example *found = nullptr;
    for (int i = 0; i < n_form_examples; i++)
        if (form_examples[i].id == id) {
            if (found) return nullptr;  // two examples for one row
            found = &form_examples[i];
        }
    return found;
}

}  // namespace

int main() {
    std::printf("# The instruction forms\n"
                "\n"
                "Every instruction form of the VM source language: an example line, the\n"
                "code words it assembles to (addresses as in `qel`, where code memory\n"
                "starts at 00110000; a label the example names is defined at its own\n"
                "line), what it does in the VM, and the TASM text that `qel x` writes for\n"
                "it (lines separated by /; \"none\": the DOS program leaves the\n"
                "instruction out, and `qel` warns of it). A call of a runtime routine\n"
                "(`lea bp,_name / call bp`) also saves dx, cx, si, bx and di in their save\n"
                "slots before it and loads them again after it; the table leaves those\n"
                "ten lines out. Made by\n"
                "`build/forms_reference` from `qel/core/codewords.def` and\n"
                "`qel/assembler/forms.def`; a test checks that this file is what it\n"
                "prints.\n"
                "\n"
                "| Form | Example | Code words | What it does | TASM text |\n"
                "|---|---|---|---|---|\n");
    int failures = 0;
    for (const codeword_row &row : codewords) {
        if (row.form[0] == 0) continue;
        const form_example *f = example_of(row.id);
        if (!f) {
            std::fprintf(stderr, "forms_reference: row %s: no single example in forms.def\n",
                         row.form);
            failures++;
            continue;
        }
        assembled a;
        if (!assemble(*f, a) || !is_its_row(*f, a)) {
            std::fprintf(stderr, "forms_reference: '%s' does not assemble to the row of '%s'\n",
                         f->example, row.form);
            failures++;
            continue;
        }
        std::printf("| `%s` | `%s` | %s | %s | %s |\n", row.form, f->example,
                    a.words.empty() ? "none" : a.words.c_str(), f->what,
                    a.tasm.empty() ? "none" : ("`" + a.tasm + "`").c_str());
    }
    for (int i = 0; i < n_form_examples; i++)
        if (codewords[form_examples[i].id].form[0] == 0) {
            std::fprintf(stderr, "forms_reference: '%s' names a row without a form\n",
                         form_examples[i].example);
            failures++;
        }
    return failures ? 1 : 0;
}
