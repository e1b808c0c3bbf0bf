// The label table that the VM core declares for the ARM assembler module.
// The VM core's own assembler keeps its labels in `label` (see qel.h); this
// table is filled and read only by the ARM assembler, which links beside the
// core and keeps its own count of entries.
#pragma once
#include <cstdint>

struct arm_label {
    char name[32];   // at most 31 characters and a NUL
    uint32_t adr;    // 32-bit address of the label
};

constexpr int max_arm_labels = 256;
extern arm_label labels[max_arm_labels];
