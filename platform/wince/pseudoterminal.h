// Test help: a terminal console on a pseudo-terminal, the test playing the
// terminal (typing keys, reading what the console drew).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "consolewire.h"
#include "terminalconsole.h"
#include "threadctl.h"

namespace wce {

class PseudoTerminal {
public:
    PseudoTerminal(unsigned short width, unsigned short height) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        winsize size = {height, width, 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        console_ = new TerminalConsole(slave_, slave_);  // kept: its key reader may still run
    }
    bool Ready() const { return master_ >= 0 && slave_ >= 0; }

    // A request on `handle` (a console output handle unless the test says otherwise).
    BOOL Request(DWORD code, const void *input, DWORD input_size, void *output = nullptr,
                 DWORD output_size = 0, DWORD *returned = nullptr) {
        return console_->IoControl(handle, code, const_cast<void *>(input), input_size, output,
                                   output_size, returned, nullptr);
    }
    bool Type(const std::string &bytes) {
        return write(master_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    // What the console wrote so far.
    std::string Shown() {
        std::string shown;
        char bytes[4096];
        pollfd ready = {master_, POLLIN, 0};
        while (poll(&ready, 1, 0) > 0) {
            const ssize_t count = read(master_, bytes, sizeof bytes);
            if (count <= 0) break;
            shown.append(bytes, size_t(count));
        }
        return shown;
    }
    bool InLineMode() const {
        termios settings;
        return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ICANON) != 0;
    }
    // Waits until the console holds at least `count` input events.
    DWORD WaitForEvents(DWORD count) {
        DWORD events = 0;
        for (int tries = 0; tries < 5000; ++tries) {
            Request(port::kGetInputEvents, nullptr, 0, &events, sizeof events);
            if (events >= count) break;
            Sleep(1);
        }
        return events;
    }
    TerminalConsole &Console() { return *console_; }

    HANDLE handle = reinterpret_cast<HANDLE>(0x1234);

private:
    int master_ = -1, slave_ = -1;
    TerminalConsole *console_;
};

}  // namespace wce
