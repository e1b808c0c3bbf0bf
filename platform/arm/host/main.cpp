// asmdos: a small host for the ARM assembler module. It assembles a source
// file at an address and writes its listing or an annotated dump, runs a
// program's code, and disassembles words given in hexadecimal.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

#include "asmdos.h"
#include "commands.h"

namespace {

const char usage[] =
    "usage: asmdos [-t] list FILE ADDR    assemble FILE at ADDR, write its listing\n"
    "       asmdos [-t] dump FILE ADDR    assemble FILE at ADDR, write an annotated dump\n"
    "       asmdos [-t] run NAME [ADDR]   assemble NAME.asm.txt (at ADDR), call it, write the log\n"
    "       asmdos dis ADDR WORD...       write the listing lines of WORDs placed from ADDR\n"
    "\n"
    "Numbers are hexadecimal. list and dump write the assembler's log to outasm.txt;\n"
    "a listing assembles again (asmdos list LISTING ADDR). run calls the code with the\n"
    "log stream as its argument and logs its R0 as \"resultat=\"; NAME has at most 11\n"
    "characters after its directory. -t writes the assembler's trace to stderr.\n"
    "\n"
    "Limits: a line holds 299 characters, a longer one is read as lines of 299; a line\n"
    "keeps 8 numbers and an operation of 31 characters (a longer operation matches no\n"
    "pattern); label names have at most 31 characters and the table 256 entries: other\n"
    "names stay undefined and lines using them fall back to their \"%\" word; a line\n"
    "with its labels replaced is cut at 299 characters.\n";

void stopped(int signal) {
    static const char message[] = "asmdos: stopped by a fault (code that failed or ran past its memory)\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(128 + signal);
}

int badusage() {
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    for (int s : {SIGSEGV, SIGILL, SIGBUS, SIGFPE}) std::signal(s, stopped);
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "-t") == 0) {
        asmdos::ftrace = stderr;
        ++arg;
    }
    if (arg >= argc) return badusage();
    const char *command = argv[arg++];
    int rest = argc - arg;
    if (std::strcmp(command, "-h") == 0 || std::strcmp(command, "help") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (std::strcmp(command, "list") == 0 && rest == 2) return listcommand(argv[arg], argv[arg + 1], false);
    if (std::strcmp(command, "dump") == 0 && rest == 2) return listcommand(argv[arg], argv[arg + 1], true);
    if (std::strcmp(command, "run") == 0 && (rest == 1 || rest == 2))
        return runcommand(argv[arg], rest == 2 ? argv[arg + 1] : nullptr);
    if (std::strcmp(command, "dis") == 0 && rest >= 2) return discommand(argv[arg], rest - 1, argv + arg + 1);
    return badusage();
}
