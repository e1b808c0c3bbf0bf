// What one assembly keeps while it runs its passes: the label table, the x86
// text streams and their label counters, the pass, the open code block, the
// listing. The machine holds one, made anew by reset() (every assembly starts
// with one); a run reads none of it.
#pragma once
#include <cstdio>
#include "core/hostint.h"
#include "core/label_index.h"
#include "core/qel.h"

// What the line being assembled put into code memory, for the listing.
enum class line_output : uint8_t { words, bytes, reserved };

struct assembly_state {
    // The label table: both passes append to it, so that the second pass
    // finds the first pass's definitions first.
    label_entry label[max_labels] = {};
    host_int nlab = 0;
    label_index labels_by_name;             // of label[0 .. nlab)
    int pass_labels = 0;                    // nlab when the pass began
    char last_label[last_label_size] = {};  // the most recent "@name", for branches
    host_int gnw = 0;                       // dictionary headers written to the TASM text

    // The x86 text streams of the second pass, null when closed: TASM, GNU as
    // in Intel syntax (f_asmi), in AT&T syntax (f_asml) and as instruction
    // bytes (f_x86); and the local labels each has numbered.
    FILE *f_tasm = nullptr, *f_asmi = nullptr, *f_asml = nullptr, *f_x86 = nullptr;
    host_int label_tasm = 0, label_asmi = 0, label_asml = 0;

    codeptr lengthadr = 0;  // count word of the open code block
    host_int ncode = 0;     // code blocks so far (both passes)
    bool code_block_open = false;

    // pass is 1 or 2 in assemble_program, 0 in a lone compile_file. Errors and
    // warnings about definitions are given in the first pass (and a lone one),
    // references to undefined labels in the second, so that each is given once.
    int pass = 0;

    // The listing of the second pass, and what the current line put into code
    // memory.
    FILE *f_listing = nullptr;
    line_output line_made = line_output::words;
};
