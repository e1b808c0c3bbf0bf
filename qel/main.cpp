// qel [--no-jit] MODE SOURCE [X86-OUTPUT]: assembles SOURCE in two passes
// and, by the first letter of MODE, runs it ("r"), debugs it ("d"), traces it
// ("t") or stops after assembling. "r" translates VM code to host code where
// this host can, unless --no-jit is given or QEL_NO_JIT is set (to anything
// but "" or "0"): then it interprets, as "d" and "t" always do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "qelvm.h"

namespace {

bool translator_wanted(bool no_jit_option) {
    const char *env = std::getenv("QEL_NO_JIT");
    const bool no_jit_env = env && *env && std::strcmp(env, "0") != 0;
    return !no_jit_option && !no_jit_env;
}

} // namespace

int main(int argc, char **argv) {
    bool no_jit = false;
    int first = 1;
    if (argc > first && std::strcmp(argv[first], "--no-jit") == 0) {
        no_jit = true;
        first++;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: qel [--no-jit] MODE SOURCE [X86-OUTPUT]   "
                             "(MODE: r run, d debug, t trace, other: assemble only)\n");
        return 2;
    }
    qel_machine *m = qel_open();
    if (!m) {
        std::fprintf(stderr, "qel: out of memory\n");
        return 1;
    }
    qel_set_translator(m, translator_wanted(no_jit));
    const char *source = argv[first + 1];
    const char *x86_output = argc - first > 2 ? argv[first + 2] : nullptr;
    int status = qel_assemble_file(m, source, x86_output);
    const char c = argv[first][0];
    if (status == 0 && (c == 'r' || c == 'd' || c == 't')) status = qel_run_mode(m, c);
    qel_close(m);
    return status;
}
