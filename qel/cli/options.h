// The command line of qel: MODE SOURCE [X86-OUTPUT] and the options, read
// through one table of options, which also makes the help text.
#pragma once
#include <cstdio>
#include "interface/qelvm.h"

#ifndef QEL_PROGRAM_NAME
#define QEL_PROGRAM_NAME "qel"
#endif

struct command_line {
    enum action_kind { assemble, show_help, show_version } action = assemble;
    const char *mode = nullptr;
    const char *source = nullptr;
    const char *output[QEL_OUTPUT_LISTING + 1] = {};  // file of each output, by qel_output
    bool no_jit = false;                              // "r" interprets, translates nothing
    bool quiet = false;  // no banners, no "Done": the program's output and the diagnostics only
};

// Reads the arguments into c. Returns 0, or the status to end with (2) after
// a message on standard error: an unknown option, an option without its
// argument, a missing or surplus argument.
int read_command_line(int argc, char **argv, command_line &c);

// The usage, every mode and every option.
void print_help(FILE *f);
