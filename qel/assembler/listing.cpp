// The listing of the second pass: for every source line its code address,
// what it put into code memory (code words, or bytes for the byte
// directives) and its text; then the labels sorted by address. Addresses are
// the VM addresses that the tracer and the dumps show.
//
//   110000  0021000F 00000041    r0=41
//   110008  0011FF00             putchar
#include <algorithm>
#include <cstring>
#include "core/machine.h"
#include "core/text_buffer.h"

namespace {

constexpr int words_per_row = 3;
constexpr int bytes_per_row = 8;
constexpr size_t code_column = 26;  // three words with their blanks
constexpr size_t address_digits = 6;

// One row, made in place and written with one call: the address, the code
// column padded to its width, the text; no blanks at the end.
void row(FILE *f, codeptr a, const char *code, size_t code_len, const char *text, size_t text_len) {
    char out[8 + 2 + code_column + 2 + 1000 + 1];
    char *end = text_buffer::put_hex_zeros(out, a, address_digits);
    if (code_len || text_len) {
        end = text_buffer::put_text(end, "  ");
        std::memcpy(end, code, code_len);
        end += code_len;
    }
    if (text_len) {
        std::memset(end, ' ', code_column - code_len);
        end = text_buffer::put_text(end + code_column - code_len, "  ");
        std::memcpy(end, text, text_len);
        end += text_len;
    }
    *end++ = '\n';
    std::fwrite(out, 1, (size_t)(end - out), f);
}

}  // namespace

void machine::list_line(codeptr from, codeptr to, const char *line) {
    // The text as the line writes it, without its line end (at most 999
    // characters: a line read is at most that long).
    const size_t text_len = std::min<size_t>(std::strcspn(line, "\r\n"), 999);
    const bool as_bytes = assembly.line_made == line_output::bytes;
    const uint32_t unit = as_bytes ? 1 : 4, per_row = as_bytes ? bytes_per_row : words_per_row;
    const uint32_t n =
        assembly.line_made == line_output::reserved || to < from ? 0 : (to - from) / unit;
    size_t shown = text_len;
    uint32_t i = 0;
    do {
        char code[code_column + 1];
        size_t len = 0;
        codeptr a = from + i * unit;
        for (uint32_t k = 0; k < per_row && i < n; k++, i++) {
            if (k) code[len++] = ' ';
            if (as_bytes) {
                len = (size_t)(text_buffer::put_hex_zeros(code + len, load8(from + i), 2) - code);
            } else {
                uint32_t w = 0;
                peek32(from + 4 * i, &w);
                len = (size_t)(text_buffer::put_hex8(code + len, w) - code);
            }
        }
        row(assembly.f_listing, a, code, len, line, shown);
        shown = 0;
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
        text_buffer out(assembly.f_listing);
        out.keep(text_buffer::put_hex_zeros(out.room<8>(), e.value.u, address_digits));
        out.text("  ").text(e.name).text(repeated ? "  (defined again: not used)\n" : "\n");
    }
}
