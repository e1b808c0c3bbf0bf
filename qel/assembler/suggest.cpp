// The nearest forms: by edit distance (insertions, deletions and changes of
// one character each), first between the forms, then between the line and
// the example, both without blanks.
#include "assembler/suggest.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "assembler/forms.h"

namespace {

constexpr size_t compared_max = 120;  // characters of a text that count
constexpr int max_suggestions = 3;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_text(char c) { return c == 0 || c == '\n' || c == '\r' || c == '%'; }
bool ends_name(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The edit distance of a and b, each cut to compared_max characters.
int distance(const char *a, const char *b) {
    const size_t n = std::min(std::strlen(a), compared_max);
    const size_t m = std::min(std::strlen(b), compared_max);
    int row[compared_max + 1];
    for (size_t j = 0; j <= m; j++) row[j] = (int)j;
    for (size_t i = 1; i <= n; i++) {
        int diagonal = row[0];
        row[0] = (int)i;
        for (size_t j = 1; j <= m; j++) {
            const int above = row[j];
            const int change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min(change, std::min(above, row[j - 1]) + 1);
            diagonal = above;
        }
    }
    return row[m];
}

// text without its blanks, up to a comment or the line end.
void without_blanks(const char *text, char *out, size_t size) {
    size_t n = 0;
    for (const char *s = text; !ends_text(*s) && n + 1 < size; s++)
        if (!is_blank(*s)) out[n++] = *s;
    out[n] = 0;
}

struct candidate {
    const char *example;
    int form_distance, text_distance;
};

bool nearer(const candidate &a, const candidate &b) {
    if (a.form_distance != b.form_distance) return a.form_distance < b.form_distance;
    return a.text_distance < b.text_distance;
}

// How far a misspelt form may be from a form of the table.
int allowed_distance(const char *form) { return std::max(1, (int)std::strlen(form) / 3); }

// The directives: the data directives, which are forms too, and the line
// directives, which a line without its blank after the word misses.
struct directive_example {
    const char *form, *example;
};
constexpr directive_example directive_examples[] = {
    {"align", "align 4"},       {"res", "res 10"},          {"db", "db 41"},
    {"dw", "dw 12345678"},      {"ascii", "ascii text"},    {"unicode", "unicode text"},
    {"defword", "defword DUP"}, {"tasm", "tasm mov ax,bx"}, {"rem", "rem a comment"}};

}  // namespace

void written_form(const char *line, char *out, size_t size) {
    size_t n = 0;
    for (const char *s = line; !ends_text(*s);) {
        if (*s == '@') {
            s++;
            while (!ends_name(*s)) s++;
            if (*s && !ends_text(*s)) s++;  // the character after the name is passed over
        } else if (isdgt(*s)) {
            s++;
        } else {
            if (n + 1 < size && (n > 0 || !is_blank(*s))) out[n++] = *s;
            s++;
        }
    }
    while (n > 0 && is_blank(out[n - 1])) n--;
    out[n] = 0;
}

void suggest_forms(const char *form, const char *line, bool form_known, char *out, size_t size) {
    char text[compared_max + 1], example[compared_max + 1];
    without_blanks(line, text, sizeof text);
    constexpr int most = OP_COUNT + sizeof directive_examples / sizeof directive_examples[0];
    candidate found[most];
    int n = 0;
    const int allowed = allowed_distance(form);
    auto consider = [&](const char *row_form, const char *row_example) {
        // Forms whose lengths differ by more than allowed are not near: no
        // distance is worked out for them.
        const int length_gap = (int)std::strlen(form) - (int)std::strlen(row_form);
        if (!form_known && std::abs(length_gap) > allowed) return;
        const int fd =
            form_known ? (std::strcmp(row_form, form) == 0 ? 0 : -1) : distance(form, row_form);
        if (fd < 0 || fd > allowed || n == most) return;
        without_blanks(row_example, example, sizeof example);
        found[n++] = {row_example, fd, distance(text, example)};
    };
    for (int i = 0; i < n_form_examples; i++)
        consider(codewords[form_examples[i].id].form, form_examples[i].example);
    for (const directive_example &d : directive_examples) consider(d.form, d.example);
    std::stable_sort(found, found + n, nearer);
    out[0] = 0;
    size_t len = 0;
    for (int i = 0; i < n && i < max_suggestions && len < size; i++) {
        const bool last = i == std::min(n, max_suggestions) - 1;
        const char *before = i == 0 ? "; did you mean " : last ? " or " : ", ";
        len += std::snprintf(out + len, size - len, "%s'%s'%s", before, found[i].example,
                             last ? "?" : "");
    }
}
