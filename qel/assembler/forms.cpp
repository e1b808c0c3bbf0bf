/*
 * Turns each F entry of forms.def into a table row; the count follows.
 */
#include "assembler/forms.h"

const form_example form_examples[] = {
#define F(id, example, what) {OP_##id, example, what},
#include "assembler/forms.def"
#undef F
};
const int n_form_examples = sizeof form_examples / sizeof form_examples[0];
