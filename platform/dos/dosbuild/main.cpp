// dosbuild -o PROG.EXE [--nasm FILE] PROG.ASM [MORE.ASM ...]
// Assembles TASM text (tiny model) and links it into one DOS executable.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return dosbuild::run_command(args, stdout, stderr);
}
