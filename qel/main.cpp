// qel MODE SOURCE [X86-OUTPUT]: assembles SOURCE in two passes and, by the
// first letter of MODE, runs it ("r"), debugs it ("d"), traces it ("t") or
// stops after assembling.
#include <cstdio>
#include "qelvm.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qel MODE SOURCE [X86-OUTPUT]   "
                             "(MODE: r run, d debug, t trace, other: assemble only)\n");
        return 2;
    }
    qel_machine *m = qel_open();
    if (!m) {
        std::fprintf(stderr, "qel: out of memory\n");
        return 1;
    }
    int status = qel_assemble_file(m, argv[2], argc > 3 ? argv[3] : nullptr);
    const char c = argv[1][0];
    if (status == 0 && (c == 'r' || c == 'd' || c == 't')) status = qel_run_mode(m, c);
    qel_close(m);
    return status;
}
