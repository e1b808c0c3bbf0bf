// Key-at-a-time input from a terminal, as a DOS keyboard gives it: while a
// program runs, the terminal neither waits for a whole line nor echoes the
// keys itself (the program's DOS calls echo them). The terminal's previous
// mode comes back at the end, also when a signal ends dosrun.
#pragma once

namespace dos {

class KeyboardMode {
public:
    // Takes effect only when standard input is a terminal.
    KeyboardMode();
    ~KeyboardMode();
    KeyboardMode(const KeyboardMode &) = delete;
    KeyboardMode &operator=(const KeyboardMode &) = delete;

    bool active() const { return active_; }
    // The byte that the terminal's user types to end the input (Ctrl-D).
    unsigned char endOfInputKey() const { return end_key_; }

private:
    bool active_ = false;
    unsigned char end_key_ = 4;
};

}  // namespace dos
