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
#include "qel_toolkit_version.h"

namespace {

const char synopsis[] =
    "usage: asmdos [-t] list FILE ADDR    assemble FILE at ADDR, write its listing\n"
    "       asmdos [-t] dump FILE ADDR    assemble FILE at ADDR, write an annotated dump\n"
    "       asmdos [-t] run NAME [ADDR]   assemble NAME.asm.txt (at ADDR), call it, write the log\n"
    "       asmdos dis ADDR WORD...       write the listing lines of WORDs placed from ADDR\n"
    "       asmdos -h | --help            write this help\n"
    "       asmdos --version              write the version\n";

const char details[] =
    "\n"
    "Numbers are hexadecimal. list and dump write the assembler's log to outasm.txt;\n"
    "a listing assembles again (asmdos list LISTING ADDR). run calls the code with the\n"
    "log stream as its argument and logs its R0 as \"resultat=\"; NAME has at most 11\n"
    "characters after its directory. -t writes the assembler's trace to stderr. A line\n"
    "that fits no instruction form is stored as the word BADC0DE with its condition and\n"
    "named on stderr as FILE:LINE: warning.\n"
    "\n"
    "Addresses: ADDR of list, dump and run is where the program is assembled (and run\n"
    "calls it): 1 to 8 hexadecimal digits. The tool maps fresh memory there for the\n"
    "whole program, so ADDR must name free address space: not the first page (0 to\n"
    "FFF), not the tool itself (its image from 10000 and its heap after it) nor memory\n"
    "in use (the stack, the system's mappings, the top of the address space); under\n"
    "qemu-arm 1000000 to 3F000000 is free. run needs a multiple of 4 and, without ADDR,\n"
    "takes memory wherever the system gives it. The memory is sized from what the\n"
    "second pass stores; a line that would still leave it stops the assembly with an\n"
    "error naming the file and line. dis maps nothing: its ADDR, 0 to FFFFFFFF, only\n"
    "places the words for their branch and load targets.\n"
    "\n"
    "Limits: a line holds 299 characters, a longer one is read as lines of 299; a line\n"
    "keeps 8 numbers and an operation of 31 characters (a longer operation matches no\n"
    "pattern); label names have at most 31 characters and the table 256 entries: other\n"
    "names stay undefined and lines using them fall back to their \"%\" word; a line\n"
    "with its labels replaced is cut at 299 characters.\n"
    "\n"
    "Exit status: 0 done, 1 a file that cannot be read or written, an address without\n"
    "memory or a line that leaves it, 2 a command line of no form, an unknown option\n"
    "or an output (the log, standard output) that is the source file itself (the same\n"
    "file by any name or link; nothing is written);\n"
    "a fault of the called code ends the tool with 128 and the signal's number.\n";

// The one assembler of the process. main and options set its streams before command hands it by
// reference to the chosen command, so a setting has to be made before that call to take effect.
asmdos::assembler state;

void stopped(int signal) {
    static const char message[] =
        "asmdos: stopped by a fault (code that failed or ran past its memory)\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(128 + signal);
}

int help() {
    std::fputs(synopsis, stdout);
    std::fputs(details, stdout);
    return 0;
}

int badusage(const char *option = nullptr) {
    if (option) std::fprintf(stderr, "asmdos: unknown option <%s>\n", option);
    std::fputs(synopsis, stderr);
    std::fputs("Run asmdos --help for the addresses and limits.\n", stderr);
    return 2;
}

int command(int argc, char **argv) {
    if (argc == 0) return badusage();
    const char *name = argv[0];
    int rest = argc - 1;
    char **args = argv + 1;
    if (std::strcmp(name, "help") == 0 && rest == 0) return help();
    if (std::strcmp(name, "list") == 0 && rest == 2)
        return listcommand(state, args[0], args[1], false);
    if (std::strcmp(name, "dump") == 0 && rest == 2)
        return listcommand(state, args[0], args[1], true);
    if (std::strcmp(name, "run") == 0 && (rest == 1 || rest == 2))
        return runcommand(state, args[0], rest == 2 ? args[1] : nullptr);
    if (std::strcmp(name, "dis") == 0 && rest >= 2)
        return discommand(state, args[0], rest - 1, args + 1);
    return badusage();
}

// Options may stand anywhere before "--"; the other arguments, in their
// order, are the command and its operands.
int options(int argc, char **argv, int &operands) {
    operands = 0;
    bool ended = false;
    for (int arg = 1; arg < argc; ++arg) {
        const char *option = argv[arg];
        if (ended || option[0] != '-' || option[1] == '\0') {
            argv[operands++] = argv[arg];
        } else if (std::strcmp(option, "--") == 0) {
            ended = true;
        } else if (std::strcmp(option, "-h") == 0 || std::strcmp(option, "--help") == 0) {
            return help();
        } else if (std::strcmp(option, "--version") == 0) {
            std::fputs("asmdos " QEL_TOOLKIT_VERSION "\n", stdout);
            return 0;
        } else if (std::strcmp(option, "-t") == 0) {
            state.ftrace = stderr;
        } else {
            return badusage(option);
        }
    }
    return -1;
}

// Standard output that could not be written fails the command.
int written(int status) {
    // stdout is buffered, so a full disk may show only at this flush; ferror also catches a write
    // that failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fputs("asmdos: cannot write <standard output>\n", stderr);
    // An earlier failure keeps its own status; only a success turns into 1.
    return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char **argv) {
    for (int s : {SIGSEGV, SIGILL, SIGBUS, SIGFPE}) std::signal(s, stopped);
    state.diag = stderr;
    int operands = 0;
    int status = options(argc, argv, operands);
    if (status < 0) status = command(operands, argv);
    return written(status);
}
