// The register map of the x86 back end. The encoders themselves (each writes
// the x86 text of its instruction to every open text stream and appends the
// instruction's code words) are members of the machine (machine.h).
#pragma once
#include "core/qel.h"

// Register map of generated code: the x86 register number and name of each
// VM register. r3 to r8 and rE, rF have no x86 counterpart (number -1, empty
// or no name).
constexpr int n_reg_names_x86 = 14;  // names exist for r0 .. rD
extern const int reg_num_x86[nregs];
extern const char *const reg_name_x86[n_reg_names_x86];

// True when VM register r lives in an x86 register in generated code.
bool has_x86_register(int r);
// True when the instruction id with these operands writes TASM text: false
// for the forms whose template writes nothing there, and for register moves
// that name a register without an x86 counterpart.
bool has_tasm_text(op_id id, const int32_t *operands);
