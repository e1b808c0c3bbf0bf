// qel MODE SOURCE [X86-OUTPUT]: assembles SOURCE in two passes and, by the
// first letter of MODE, runs it ("r"), debugs it ("d"), traces it ("t") or
// stops after assembling.
#include "vmmem.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qel MODE SOURCE [X86-OUTPUT]   "
                             "(MODE: r run, d debug, t trace, other: assemble only)\n");
        return status_usage;
    }
    init();
    std::printf("file %s\n", argv[2]);
    std::printf("First pass\n");
    codeptr end = compile_file(cod_base, argv[2], nullptr, nullptr, nullptr, nullptr);
    unsigned size = (end - cod_base) / 4;
    std::printf("Program size: %u = 0x%X instructions\n", size, size);
    store32(chain_head_addr, 0);
    gnw = 0;
    std::printf("Second pass\n");
    gcp = compile_file(cod_base, argv[2], argc > 3 ? argv[3] : nullptr, nullptr, nullptr, nullptr);
    std::printf("Done\n");
    char c = argv[1][0];
    if (c != 'r' && c != 'd' && c != 't') finish(0);
    mode = c;
    if (c == 'r') interp();
    else debug();
    finish(run_status);
}
