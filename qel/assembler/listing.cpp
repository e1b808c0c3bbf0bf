// The listing of the second pass: for every source line its code address,
// what it put into code memory (code words, or bytes for the byte
// directives) and its text; then the labels sorted by address. Addresses are
// the VM addresses that the tracer and the dumps show.
//
//   110000  0021000F 00000041    r0=41
//   110008  0011FF00             putchar
#include <cstring>
#include "core/machine.h"

namespace {

constexpr int words_per_row = 3;
constexpr int bytes_per_row = 8;
constexpr int code_column = 26;  // three words with their blanks

// One row: the address, the code column padded to its width, the text; no
// blanks at the end.
void row(FILE *f, codeptr a, const char *code, const char *text) {
    if (text[0])
        std::fprintf(f, "%06X  %-*s  %s\n", a, code_column, code, text);
    else if (code[0])
        std::fprintf(f, "%06X  %s\n", a, code);
    else
        std::fprintf(f, "%06X\n", a);
}

}  // namespace

void machine::list_line(codeptr from, codeptr to, const char *line) {
    const int text_len = (int)std::strcspn(line, "\r\n");
    char text[1000];
    std::snprintf(text, sizeof text, "%.*s", text_len, line);
    const bool as_bytes = assembly.line_made == line_output::bytes;
    const uint32_t unit = as_bytes ? 1 : 4, per_row = as_bytes ? bytes_per_row : words_per_row;
    const uint32_t n =
        assembly.line_made == line_output::reserved || to < from ? 0 : (to - from) / unit;
    const char *shown = text;
    uint32_t i = 0;
    do {
        char code[code_column + 1] = "";
        size_t len = 0;
        codeptr a = from + i * unit;
        for (uint32_t k = 0; k < per_row && i < n; k++, i++) {
            uint32_t w = 0;
            if (as_bytes)
                w = load8(from + i);
            else
                peek32(from + 4 * i, &w);
            len += std::snprintf(code + len, sizeof code - len, as_bytes ? "%s%02X" : "%s%08X",
                                 k ? " " : "", w);
        }
        row(assembly.f_listing, a, code, shown);
        shown = "";
    } while (i < n);
}

// The second pass's definitions, by address; a definition that repeats a
// name is marked, since the first one is the one used.
void machine::list_labels() {
    int order[max_labels];
    int n = 0;
    for (int i = assembly.pass_labels; i < assembly.nlab; i++) {
        int k = n++;
        for (; k > 0 && assembly.label[order[k - 1]].value.u > assembly.label[i].value.u; k--)
            order[k] = order[k - 1];
        order[k] = i;
    }
    std::fprintf(assembly.f_listing, "\nLabels\n");
    for (int k = 0; k < n; k++) {
        const label_entry &e = assembly.label[order[k]];
        // An entry of the same name before it in this pass (the index
        // lists the entries of a name in table order).
        const label_index &index = assembly.labels_by_name;
        bool repeated = false;
        for (int j = index.first(assembly.label, e.name); j >= 0 && j < order[k] && !repeated;
             j = index.next(j))
            repeated = j >= assembly.pass_labels;
        std::fprintf(assembly.f_listing, "%06X  %s%s\n", e.value.u, e.name,
                     repeated ? "  (defined again: not used)" : "");
    }
}
