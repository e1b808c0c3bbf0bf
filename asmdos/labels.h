// The label table of the ARM assembler: the first pass enters the names of a
// source and the addresses they stand for, the second pass replaces each name
// by its address, and the disassembler names addresses by such a table.
#pragma once
#include <cstdint>

namespace asmdos {

struct arm_label {
    char name[32];  // at most 31 characters and a NUL
    uint32_t adr;   // 32-bit address of the label
};

constexpr int max_arm_labels = 256;

}  // namespace asmdos
