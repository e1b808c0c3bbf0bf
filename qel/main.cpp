// qel [OPTION]... MODE SOURCE [X86-OUTPUT]: assembles SOURCE in two passes
// and, by the first letter of MODE, runs it ("r"), debugs it ("d"), traces
// it ("t") or stops after assembling. The options are in options.cpp.
#include <cstdio>
#include "options.h"
#include "qelvm.h"

int main(int argc, char **argv) {
    command_line c;
    if (int status = read_command_line(argc, argv, c)) return status;
    if (c.action == command_line::show_help) {
        print_help(stdout);
        return 0;
    }
    if (c.action == command_line::show_version) {
        std::printf(QEL_PROGRAM_NAME " %s\n", qel_version());
        return 0;
    }
    qel_machine *m = qel_open();
    if (!m) {
        std::fprintf(stderr, QEL_PROGRAM_NAME ": out of memory\n");
        return 1;
    }
    for (int k = QEL_OUTPUT_TASM; k <= QEL_OUTPUT_LISTING; k++) qel_set_output(m, (qel_output)k, c.output[k]);
    int status = qel_assemble_file(m, c.source, nullptr);
    const char mode = c.mode[0];
    const bool runs = mode == 'r' || mode == 'd' || mode == 't';
    if (status == 0 && runs) status = qel_run_mode(m, mode);
    // Assembling only, a source with invalid lines is a failure.
    else if (status == 0 && qel_errors(m) > 0) status = 1;
    qel_close(m);
    return status;
}
