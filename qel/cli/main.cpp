// qel [OPTION]... MODE SOURCE [X86-OUTPUT]: assembles SOURCE in two passes
// and, by the first letter of MODE, runs it ("r"), debugs it ("d"), traces
// it ("t") or stops after assembling. The options are in options.cpp. "r"
// translates VM code to host code where this host can, unless --no-jit is
// given or QEL_NO_JIT is set (to anything but "" or "0"): then it
// interprets, as "d" and "t" always do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "cli/options.h"
#include "interface/qelvm.h"

namespace {

bool translator_wanted(bool no_jit_option) {
    const char *env = std::getenv("QEL_NO_JIT");
    const bool no_jit_env = env && *env && std::strcmp(env, "0") != 0;
    return !no_jit_option && !no_jit_env;
}

}  // namespace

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
    qel_set_translator(m, translator_wanted(c.no_jit));
    // Quiet: the assembler's messages go nowhere; the diagnostics say what
    // went wrong.
    if (c.quiet) qel_set_messages(m, nullptr);
    for (int k = QEL_OUTPUT_TASM; k <= QEL_OUTPUT_LISTING; k++)
        qel_set_output(m, (qel_output)k, c.output[k]);
    // Assembling only, a source with invalid lines is a failure (status 1);
    // the other modes run it all the same.
    int status = qel_assemble_file(m, c.source, nullptr);
    const char mode = c.mode[0];
    const bool runs = mode == 'r' || mode == 'd' || mode == 't';
    if (runs && qel_assembled(m)) status = qel_run_mode(m, (qel_mode)mode);
    qel_close(m);
    return status;
}
