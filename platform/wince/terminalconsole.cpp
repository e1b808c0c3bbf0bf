// The terminal side of the terminal console: its size, raw mode, the thread
// that reads keys, control events, drawing and the restore at exit.
#include "terminalconsole.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <thread>

#include "consoledriver.h"
#include "handles.h"
#include "loader.h"
#include "stdstreams.h"
#include "suspendguard.h"
#include "termination.h"
#include "threadctl.h"
#include "widestr.h"

namespace wce {

namespace {

constexpr SHORT kDefaultWidth = 80, kDefaultHeight = 25;
constexpr SHORT kWidestScreen = 500, kTallestScreen = 300;
// How long a lone escape waits for the rest of a sequence, and a waiting
// read between looks at the input.
constexpr int kEscapeWaitMs = 50;
constexpr long kReadPollNs = 5 * 1000000L;

// A screen buffer the size of the terminal, or 80 x 25 when it does not say.
TerminalScreen ScreenOfTerminal(int descriptor) {
    winsize size = {};
    if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        size.ws_col > kWidestScreen || size.ws_row > kTallestScreen)
        return TerminalScreen(kDefaultWidth, kDefaultHeight);
    return TerminalScreen(SHORT(size.ws_col), SHORT(size.ws_row));
}

void WriteAll(int descriptor, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += size_t(wrote);
    }
}

void Pause(long nanoseconds) {
    timespec left = {0, nanoseconds};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

INPUT_RECORD KeyRecord(const TerminalKey &key, BOOL down) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = key.virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = key.character;
    record.Event.KeyEvent.dwControlKeyState = key.control_state;
    return record;
}

}  // namespace

TerminalConsole::TerminalConsole(int input_descriptor, int output_descriptor)
    : input_descriptor_(input_descriptor), output_descriptor_(output_descriptor),
      screen_(ScreenOfTerminal(output_descriptor)) {}

bool TerminalConsole::Serves(LPCWSTR name) const { return lstrcmpW(name, kConsoleDeviceName) == 0; }

BOOL TerminalConsole::IoControl(HANDLE handle, DWORD code, LPVOID input, DWORD input_size,
                                LPVOID output, DWORD output_size, LPDWORD returned, LPVOID) {
    const Reply reply = Serve(Request{handle, code, input, input_size, output, output_size});
    if (returned != nullptr) *returned = reply.returned;
    return reply.result;
}

bool TerminalConsole::IsInput(HANDLE handle) const { return handle == _fileno(_getstdfilex(0)); }

// Raw mode: every key reaches the driver as it is typed, nothing is echoed,
// and Ctrl-C is a byte rather than the terminal's interrupt. Output
// processing stays, so that other writers' line feeds still return the carriage.
void TerminalConsole::StartReading() {
    if (reading_) return;
    reading_ = true;
    termios raw;
    if (isatty(input_descriptor_) && tcgetattr(input_descriptor_, &saved_) == 0) {
        saved_valid_ = true;
        raw = saved_;
        raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
        raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(input_descriptor_, TCSANOW, &raw);
    }
    std::thread([this] { ReadKeys(); }).detach();
}

void TerminalConsole::ReadKeys() {
    KeyDecoder decoder;
    uint8_t bytes[64];
    for (;;) {
        pollfd ready = {input_descriptor_, POLLIN, 0};
        const int polled = poll(&ready, 1, decoder.Pending() ? kEscapeWaitMs : -1);
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return;
        std::vector<TerminalKey> keys;
        if (polled == 0) {
            decoder.Flush(keys);
        } else {
            const ssize_t count = read(input_descriptor_, bytes, sizeof bytes);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return;  // the terminal is gone: no more keys
            decoder.Feed(bytes, size_t(count), keys);
        }
        for (const TerminalKey &key : keys) Deliver(key);
    }
}

void TerminalConsole::Deliver(const TerminalKey &key) {
    constexpr WCHAR kCtrlC = 3;
    bool processed;
    {
        SuspendGuard guard(lock_);
        processed = (input_mode_ & kProcessedInput) != 0;
        if (key.character != kCtrlC || !processed) {
            if (input_.size() + 2 > kLargestInputQueue) return;
            input_.push_back(KeyRecord(key, TRUE));
            input_.push_back(KeyRecord(key, FALSE));
            return;
        }
    }
    Interrupt(CTRL_C_EVENT);
}

// The port library's handlers get the event; without them, the process ends
// as the console's default handler would end it. A line being typed is dropped.
void TerminalConsole::Interrupt(DWORD event) {
    {
        SuspendGuard guard(lock_);
        line_.clear();
    }
    typedef BOOL (*ControlHandlerThread)(DWORD);
    auto raise = reinterpret_cast<ControlHandlerThread>(FindExport("ConsoleControlHandlerThread"));
    if (raise == nullptr || !raise(event)) TerminateProcess(GetCurrentProcess(), 0);
}

// The thread waits as in its own process, so that the signal support can
// stop it and run a handler on it (a SIGINT handler for Ctrl-C); having been
// stopped ends the wait, as a signal ends a host's blocking call.
bool TerminalConsole::WaitUntil(const std::function<bool()> &attempt) {
    const unsigned stops = TimesStopped();
    for (;;) {
        {
            SuspendGuard guard(lock_);
            if (attempt()) return true;
        }
        if (TimesStopped() != stops) return false;
        BackInOwnProcess waiting_at_home;
        Pause(kReadPollNs);
    }
}

void TerminalConsole::Present() {
    if (!drawn_) return;
    const std::string sequences = screen_.Render();
    row_below_ = screen_.RowBelowContent();
    WriteAll(output_descriptor_, sequences);
}

void TerminalConsole::Restore() {
    if (restored_.exchange(true)) return;
    if (drawn_) {
        const int row = row_below_.load();
        std::string out = "\x1b[0m\x1b[?25h";
        if (row < screen_.Height())
            out += "\x1b[" + std::to_string(row + 1) + ";1H";
        else
            out += "\x1b[" + std::to_string(screen_.Height()) + ";1H\r\n";
        WriteAll(output_descriptor_, out);
    }
    if (saved_valid_) tcsetattr(input_descriptor_, TCSANOW, &saved_);
}

}  // namespace wce
