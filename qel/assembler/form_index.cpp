// The index of forms, made by the compiler: a hash table with open
// addressing over the distinct forms of the code-word table and the data
// directives, each slot holding the form's hash and its first row or
// directive; the rows of one form are chained in table order.
#include "assembler/form_index.h"
#include <cstring>

namespace {

constexpr uint32_t form_hash(const char *s) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (; *s; s++) h = (h ^ (unsigned char)*s) * 16777619u;
    return h;
}

constexpr bool same_text(const char *a, const char *b) {
    for (; *a && *a == *b; a++, b++) {}
    return *a == *b;
}

constexpr int form_slots = 256;  // more than twice the forms and directives
static_assert(form_slots > 2 * (OP_COUNT + 4), "the table stays at most half full");

struct form_slot {
    uint32_t hash = 0;
    const char *form = nullptr;  // null: an empty slot
    data_directive_kind directive = data_directive_kind::none;
    int first_row = no_row;
};

struct form_table {
    form_slot slot[form_slots];
    int next_row[OP_COUNT] = {};
    bool row_is_directive = false;  // a row has a directive's form: it could never be reached
};

constexpr form_slot &slot_of(form_table &t, const char *form) {
    uint32_t i = form_hash(form) % form_slots;
    while (t.slot[i].form && !same_text(t.slot[i].form, form)) i = (i + 1) % form_slots;
    return t.slot[i];
}

constexpr void add_directive(form_table &t, const char *form, data_directive_kind kind) {
    form_slot &s = slot_of(t, form);
    s = form_slot{form_hash(form), form, kind, no_row};
}

constexpr void add_row(form_table &t, int row) {
    const char *form = codewords[row].form;
    t.next_row[row] = no_row;
    form_slot &s = slot_of(t, form);
    if (!s.form) {
        s = form_slot{form_hash(form), form, data_directive_kind::none, row};
        return;
    }
    if (s.directive != data_directive_kind::none) t.row_is_directive = true;
    int last = s.first_row;
    while (t.next_row[last] != no_row) last = t.next_row[last];
    t.next_row[last] = row;
}

constexpr form_table make_form_table() {
    form_table t{};
    add_directive(t, "align", data_directive_kind::align);
    add_directive(t, "res", data_directive_kind::res);
    add_directive(t, "db", data_directive_kind::db);
    add_directive(t, "dw", data_directive_kind::dw);
    for (int row = 0; row < OP_COUNT; row++) {
        if (codewords[row].kind == K_NOFORM)
            t.next_row[row] = no_row;
        else
            add_row(t, row);
    }
    return t;
}

constexpr form_table forms = make_form_table();
static_assert(!forms.row_is_directive, "no row of the code-word table has a directive's form");

}  // namespace

form_rows look_up_form(const char *form) {
    const uint32_t hash = form_hash(form);
    for (uint32_t i = hash % form_slots; forms.slot[i].form; i = (i + 1) % form_slots) {
        const form_slot &s = forms.slot[i];
        if (s.hash == hash && std::strcmp(s.form, form) == 0) return {s.directive, s.first_row};
    }
    return {data_directive_kind::none, no_row};
}

int next_row_of_form(int row) { return forms.next_row[row]; }
