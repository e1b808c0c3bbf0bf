// qel-dap: a debug adapter for VM programs. It speaks the Debug Adapter
// Protocol on standard input and output, so that an editor (VS Code, Neovim,
// Emacs, Helix, Zed, ...) can set breakpoints on source lines, run, step and
// look at the registers and the call stack of a program that qel assembles.
#include <signal.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include "adapter.h"
#include "qel_toolkit_version.h"

int main(int argc, char **argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--version") == 0) {
            std::puts("qel-dap " QEL_TOOLKIT_VERSION);
            return 0;
        }
        const bool help = std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0;
        std::fprintf(help ? stdout : stderr,
                     "usage: qel-dap\n"
                     "A debug adapter for qel programs: it speaks the Debug Adapter Protocol\n"
                     "on standard input and output. An editor starts it; see the README.\n"
                     "  -h, --help  show this help\n"
                     "  --version   show the version\n");
        return help ? 0 : 2;
    }
    // A client that goes away is an end of the session, not a signal.
    signal(SIGPIPE, SIG_IGN);
    // The protocol keeps the real standard output; anything else written
    // there goes to standard error instead.
    const int protocol_out = dup(STDOUT_FILENO);
    if (protocol_out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("qel-dap");
        return 1;
    }
    adapter session(STDIN_FILENO, protocol_out);
    session.serve();
    return 0;
}
