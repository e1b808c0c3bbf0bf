// The options of qel, one row each: a new option is one more row.
#include "cli/options.h"
#include "core/printable.h"
#include <cstring>

namespace {

// One row drives both parsing and help. A non-null arg does more than name the value in the help:
// it makes read_command_line fetch a value and lets find_option accept "--name=VALUE".
struct option_def {
    const char *name;  // the long name, written "--name"
    char letter;       // the short name, written "-l"; 0 for none
    const char *arg;   // what the option takes (shown in the help), null for none
    const char *help;
    // Stores the option in c. The string is null for a row without arg; otherwise it points into
    // argv and is kept uncopied.
    void (*apply)(command_line &c, const char *arg);
};

const option_def options[] = {
    {"help", 'h', nullptr, "show this help and end",
     [](command_line &c, const char *) { c.action = command_line::show_help; }},
    {"version", 0, nullptr, "show the version and end",
     [](command_line &c, const char *) { c.action = command_line::show_version; }},
    {"listing", 'l', "FILE", "write a listing: code and text of each line, labels",
     [](command_line &c, const char *a) { c.output[QEL_OUTPUT_LISTING] = a; }},
    {"intel", 0, "FILE", "write the program as GNU as text, Intel syntax",
     [](command_line &c, const char *a) { c.output[QEL_OUTPUT_INTEL] = a; }},
    {"att", 0, "FILE", "write the program as GNU as text, AT&T syntax",
     [](command_line &c, const char *a) { c.output[QEL_OUTPUT_ATT] = a; }},
    {"bytes", 0, "FILE", "write the program as GNU as text, .byte lines",
     [](command_line &c, const char *a) { c.output[QEL_OUTPUT_BYTES] = a; }},
    {"quiet", 'q', nullptr, "no assembler messages (banners, Done, Invalid ...)",
     [](command_line &c, const char *) { c.quiet = true; }},
    {"no-jit", 0, nullptr, "run in the interpreter only (as QEL_NO_JIT=1 does)",
     [](command_line &c, const char *) { c.no_jit = true; }},
};

const char *const usage_line = "usage: " QEL_PROGRAM_NAME " [OPTION]... MODE SOURCE [X86-OUTPUT]";

// The argument is quoted with its control characters written as \xNN, so
// that a stray argument cannot steer the terminal the message is shown on.
int usage_error(const char *what, const char *arg) {
    std::fprintf(stderr, QEL_PROGRAM_NAME ": %s '", what);
    put_printable(stderr, arg);
    std::fputs("'\nTry '" QEL_PROGRAM_NAME " --help' for more information.\n", stderr);
    return 2;
}

// The row that arg names ("--name", "--name=VALUE" or "-l"), or null; value
// points at the text after "=" when there is one.
const option_def *find_option(const char *arg, const char **value) {
    *value = nullptr;
    for (const option_def &o : options) {
        // The caller must pass at least one character after "-", since arg[2] is read here. The
        // last test keeps rows with letter 0 from matching. Letters cannot be grouped: "-ql"
        // matches no row.
        if (arg[1] == o.letter && arg[2] == 0 && o.letter) return &o;
        if (arg[1] != '-') continue;
        size_t n = std::strlen(o.name);
        // Compares only the first n characters, so the character after them decides: "--listings"
        // agrees with "listing" but goes on to the next row.
        if (std::strncmp(arg + 2, o.name, n) != 0) continue;
        if (arg[2 + n] == 0) return &o;
        // For "--listing=x", n is 7, arg[9] is the "=" and value becomes arg + 10. An empty value
        // still gives a non-null pointer, so the next argument is not consumed. "--quiet=1"
        // matches no row and is reported as unknown.
        if (arg[2 + n] == '=' && o.arg) {
            *value = arg + 3 + n;
            return &o;
        }
    }
    return nullptr;
}

// MODE, SOURCE, X86-OUTPUT in their order.
bool take_positional(command_line &c, const char *arg) {
    // A null field means "not given yet", so the order of these tests assigns the places; a fourth
    // positional is refused.
    if (!c.mode)
        c.mode = arg;
    else if (!c.source)
        c.source = arg;
    else if (!c.output[QEL_OUTPUT_TASM])
        c.output[QEL_OUTPUT_TASM] = arg;
    else
        return false;
    return true;
}

}  // namespace

// Returns 0 to go on or 2 after a message, which main uses as the exit status. Options and
// positionals may be mixed, and the first bad argument ends the reading.
int read_command_line(int argc, char **argv, command_line &c) {
    bool options_end = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // A lone "-" counts as a positional, which also keeps it away from find_option.
        if (options_end || arg[0] != '-' || arg[1] == 0) {
            if (!take_positional(c, arg)) return usage_error("unexpected argument", arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        const char *value;
        const option_def *o = find_option(arg, &value);
        if (!o) return usage_error("unknown option", arg);
        // Without "=" the next argument is taken whatever it looks like: "-l --quiet" writes the
        // listing to a file named "--quiet".
        if (o->arg && !value) {
            if (i + 1 == argc) return usage_error("missing argument of option", arg);
            value = argv[++i];
        }
        o->apply(c, value);
    }
    // Testing source is enough, because mode is filled before it. Help and version need neither,
    // but an unknown option after "--help" has already failed above.
    if (c.action == command_line::assemble && !c.source) {
        std::fprintf(stderr,
                     "%s   (MODE: r run, d debug, t trace, other: assemble only)\n"
                     "Try '" QEL_PROGRAM_NAME " --help' for more information.\n",
                     usage_line);
        return 2;
    }
    return 0;
}

void print_help(FILE *f) {
    std::fprintf(f, "%s\n", usage_line);
    std::fputs("Assembles SOURCE, a VM source file, in two passes, then runs it as MODE says.\n"
               "\n"
               "MODE (only its first letter counts):\n"
               "  r          run the program (code that runs again as x86-64 code where\n"
               "             this host can, the rest in the interpreter)\n"
               "  d          debug it: before every instruction the registers, the instruction\n"
               "             and a command (empty line: step, q: quit, d [ADR LEN]: dump words)\n"
               "  t          trace it: the same display before every instruction, no commands\n"
               "  other      assemble only (status 1 when a line is invalid)\n"
               "X86-OUTPUT   write the program as TASM text for DOS\n"
               "\n"
               "Options (the files are written in the second pass):\n",
               f);
    for (const option_def &o : options) {
        char names[40];
        // A row without a letter gets four blanks in place of "-l, ", so that the long names line
        // up.
        std::snprintf(names, sizeof names, "%c%c%s--%s%s%s", o.letter ? '-' : ' ',
                      o.letter ? o.letter : ' ', o.letter ? ", " : "  ", o.name, o.arg ? " " : "",
                      o.arg ? o.arg : "");
        // The longest entry now, "-l, --listing FILE", has 18 characters; one over 20 would push
        // its help text out of the column.
        std::fprintf(f, "  %-20s %s\n", names, o.help);
    }
    std::fputs("\n"
               "Errors and warnings go to standard error as FILE:LINE: error: ... and\n"
               "FILE:LINE: warning: ...; the program's input is qelin.txt, then standard input.\n",
               f);
}
