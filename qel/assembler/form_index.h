// The rows of the code-word table by their source form: a line finds the
// rows of its form, and whether it is a data directive, in one lookup
// instead of comparing its form with every row.
#pragma once
#include <cstdint>
#include "core/machine.h"

constexpr int no_row = -1;

// What a form names: a data directive, or the rows of the code-word table
// that have it (first_row, then next_row_of_form, in table order; no_row
// when there is none).
struct form_rows {
    data_directive_kind directive;
    int first_row;
};

form_rows look_up_form(const char *form);
int next_row_of_form(int row);
