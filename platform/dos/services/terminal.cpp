#include "terminal.h"

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace dos {
namespace {

// The mode to restore; kept at file scope for the signal handler.
termios saved_mode;
volatile sig_atomic_t mode_saved = 0;

// SIGPIPE too: output into a closed pipe ends dosrun while the keys come
// from the terminal.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void restoreMode() {
    if (mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
}

extern "C" void restoreAndRaise(int signal_number) {
    restoreMode();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

KeyboardMode::KeyboardMode() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    termios keys = saved_mode;
    // No line editing and no echo by the terminal; signals (Ctrl-C) and the
    // Enter key's CR-to-LF stay as the user knows them.
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    end_key_ = saved_mode.c_cc[VEOF];
    mode_saved = 1;
    for (int signal_number : kEndingSignals) std::signal(signal_number, restoreAndRaise);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) return;
    active_ = true;
}

KeyboardMode::~KeyboardMode() {
    restoreMode();
    mode_saved = 0;
}

}  // namespace dos
