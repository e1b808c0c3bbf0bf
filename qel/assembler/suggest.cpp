// The nearest forms: by edit distance (insertions, deletions and changes of
// one character each), first between the forms, then between the line and
// the example, both without blanks.
#include "assembler/suggest.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "assembler/forms.h"

namespace {

constexpr size_t compared_max = 120;  // characters of a text that count
constexpr int max_suggestions = 3;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_text(char c) { return c == 0 || c == '\n' || c == '\r' || c == '%'; }
bool ends_name(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length of a that counts.
size_t counted_length(const char *a) { return std::min(std::strlen(a), compared_max); }

// The edit distance of the first n characters of a and the first m of b
// (n, m <= compared_max).
int distance(const char *a, size_t n, const char *b, size_t m) {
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

// The edit distance of a and b, each cut to compared_max characters.
int distance(const char *a, const char *b) {
    return distance(a, counted_length(a), b, counted_length(b));
}

// A lower bound of the edit distance of a and b (each cut to compared_max
// characters), from the lengths and the characters the two have in common:
// an insertion or a deletion removes at most one character from those of
// either that the other lacks, a change at most two.
class distance_floor {
public:
    explicit distance_floor(const char *a) : n_((int)counted_length(a)) {
        for (int i = 0; i < n_; i++) count_[(unsigned char)a[i]]++;
    }
    int operator()(const char *b) { return (*this)(b, (int)counted_length(b)); }
    // The same for the first m characters of b (m <= compared_max).
    int operator()(const char *b, int m) {
        int common = 0;
        for (int j = 0; j < m; j++)
            if (count_[(unsigned char)b[j]]-- > 0) common++;
        for (int j = 0; j < m; j++) count_[(unsigned char)b[j]]++;
        const int unmatched = n_ + m - 2 * common;
        return std::max(std::abs(n_ - m), (unmatched + 1) / 2);
    }

private:
    int n_;
    int count_[256] = {};
};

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

// The nearest candidates so far, nearest first, of those considered in turn:
// by form distance, then text distance, and of equals the one considered
// first. A candidate that cannot be among them is not worked out further.
class nearest_candidates {
public:
    nearest_candidates(const char *text, int most) : text_(text), text_floor_(text), most_(most) {}

    // A form within the allowed distance, with its example.
    void add(const char *row_example, int form_distance) {
        if (count_ == most_) return;
        count_++;
        const candidate *last = kept_ == max_suggestions ? &best_[kept_ - 1] : nullptr;
        if (last && form_distance > last->form_distance) return;
        // Of equal form distance, only a nearer text displaces the last one.
        const bool must_be_nearer = last && form_distance == last->form_distance;
        char example[compared_max + 1];
        without_blanks(row_example, example, sizeof example);
        if (must_be_nearer && text_floor_(example) >= last->text_distance) return;
        const int text_distance = distance(text_, example);
        if (must_be_nearer && text_distance >= last->text_distance) return;
        insert({row_example, form_distance, text_distance});
    }
    int count() const { return count_; }  // every candidate added, kept or not
    const candidate &operator[](int i) const { return best_[i]; }

private:
    void insert(const candidate &c) {
        int at = std::min(kept_, max_suggestions - 1);
        while (at > 0 && nearer(c, best_[at - 1])) {
            best_[at] = best_[at - 1];
            at--;
        }
        best_[at] = c;
        kept_ = std::min(kept_ + 1, max_suggestions);
    }
    static bool nearer(const candidate &a, const candidate &b) {
        if (a.form_distance != b.form_distance) return a.form_distance < b.form_distance;
        return a.text_distance < b.text_distance;
    }

    const char *text_;
    distance_floor text_floor_;
    int most_;
    int count_ = 0, kept_ = 0;
    candidate best_[max_suggestions];
};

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
    char text[compared_max + 1];
    without_blanks(line, text, sizeof text);
    constexpr int most = OP_COUNT + sizeof directive_examples / sizeof directive_examples[0];
    nearest_candidates found(text, most);
    const int allowed = allowed_distance(form);
    const size_t form_length = std::strlen(form), form_counted = counted_length(form);
    distance_floor form_floor(form);
    // The lengths of the table's forms, worked out once.
    static const std::vector<size_t> row_lengths = [] {
        std::vector<size_t> lengths;
        for (int i = 0; i < n_form_examples; i++)
            lengths.push_back(std::strlen(codewords[form_examples[i].id].form));
        for (const directive_example &d : directive_examples)
            lengths.push_back(std::strlen(d.form));
        return lengths;
    }();
    auto consider = [&](const char *row_form, size_t row_length, const char *row_example) {
        // Forms whose lengths differ by more than allowed are not near: no
        // distance is worked out for them.
        const int length_gap = (int)form_length - (int)row_length;
        if (!form_known && std::abs(length_gap) > allowed) return;
        const size_t row_counted = std::min(row_length, compared_max);
        if (!form_known && form_floor(row_form, (int)row_counted) > allowed) return;
        const int fd = form_known ? (std::strcmp(row_form, form) == 0 ? 0 : -1)
                                  : distance(form, form_counted, row_form, row_counted);
        if (fd >= 0 && fd <= allowed) found.add(row_example, fd);
    };
    size_t row = 0;
    for (int i = 0; i < n_form_examples; i++, row++)
        consider(codewords[form_examples[i].id].form, row_lengths[row], form_examples[i].example);
    for (const directive_example &d : directive_examples)
        consider(d.form, row_lengths[row++], d.example);
    out[0] = 0;
    size_t len = 0;
    const int shown = std::min(found.count(), max_suggestions);
    for (int i = 0; i < shown && len < size; i++) {
        const bool last = i == shown - 1;
        const char *before = i == 0 ? "; did you mean " : last ? " or " : ", ";
        len += std::snprintf(out + len, size - len, "%s'%s'%s", before, found[i].example,
                             last ? "?" : "");
    }
}
