// The instruction forms as a source writes them (forms.def): an example line
// and what it does, for every row of the code-word table that has a form.
#pragma once
#include "core/qel.h"

struct form_example {
    op_id id;
    const char *example;  // a line that assembles to the row
    const char *what;     // what it does in the VM
};

extern const form_example form_examples[];
extern const int n_form_examples;
