// The console driver on the host's terminal: the console device "CON1:" and
// the standard-stream handles when the program runs on a terminal. Every
// request acts on a screen buffer the size of the terminal, and what it
// changes is drawn with ANSI escape sequences; keys come from the terminal,
// which is switched to raw mode at the first input request and put back as
// it was when the process ends. Ctrl-C (with processed input) is the
// console's control event: the driver hands it to the port library's
// ConsoleControlHandlerThread.
#pragma once
#include <termios.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "devio.h"
#include "terminalkeys.h"
#include "terminalscreen.h"

namespace wce {

// The input events the console holds at most; keys typed past them are lost.
constexpr size_t kLargestInputQueue = 8192;

// Console modes: input and output.
constexpr DWORD kProcessedInput = 0x0001, kLineInput = 0x0002, kEchoInput = 0x0004;
constexpr DWORD kProcessedOutput = 0x0001, kWrapAtEndOfLine = 0x0002;

class TerminalConsole : public DeviceDriver {
public:
    TerminalConsole(int input_descriptor, int output_descriptor);

    bool Serves(LPCWSTR name) const override;
    BOOL Open(const OpenRequest &) override { return TRUE; }
    BOOL IoControl(HANDLE handle, DWORD code, LPVOID input, DWORD input_size, LPVOID output,
                   DWORD output_size, LPDWORD returned, LPVOID overlapped) override;

    // Puts the terminal back: its settings, colours and cursor, and the
    // cursor on the line below what the program drew. Once; safe at any exit.
    void Restore();

    // A request's buffers as the driver gets them, and its answer.
    struct Request {
        HANDLE handle;
        DWORD code;
        LPVOID input;
        DWORD input_size;
        LPVOID output;
        DWORD output_size;
    };
    struct Reply {
        BOOL result;
        DWORD returned;
    };

private:
    // Requests (terminalrequests.cpp, terminalinput.cpp, terminalsettings.cpp);
    // each runs with the lock held, except the reads that wait for keys, which
    // take it themselves.
    Reply Serve(const Request &request);
    Reply ServeInput(const Request &request);
    Reply ServeOutput(const Request &request);
    Reply ServeSettings(const Request &request);
    bool ChangeSetting(const Request &request);
    Reply ServeRun(const Request &request);
    Reply ServeBlock(const Request &request);
    Reply ServeScroll(const Request &request);
    Reply ServeTitle(const Request &request);
    Reply ReadInputRecords(const Request &request);
    Reply ReadCharacters(const Request &request);
    bool TakeLineCharacters(bool echo);
    bool TakeAnyCharacters();
    void WriteWide(const std::vector<WCHAR> &text, bool processed);

    // The terminal (terminalconsole.cpp).
    void StartReading();
    void ReadKeys();
    void Deliver(const TerminalKey &key);
    void Interrupt(DWORD event);
    void Present();
    // Calls attempt with the lock held until it returns true (then true) or
    // the thread is interrupted while it waits (then false).
    bool WaitUntil(const std::function<bool()> &attempt);
    bool IsInput(HANDLE handle) const;

    const int input_descriptor_, output_descriptor_;
    std::mutex lock_;
    TerminalScreen screen_;
    std::deque<INPUT_RECORD> input_;
    std::vector<WCHAR> line_;   // a line being typed for a line read
    std::vector<WCHAR> ready_;  // characters read but not yet taken
    std::vector<WCHAR> title_;
    DWORD input_mode_ = kProcessedInput | kLineInput | kEchoInput;
    DWORD output_mode_ = kProcessedOutput | kWrapAtEndOfLine;
    bool reading_ = false;
    std::atomic<bool> drawn_{false};  // the screen has been taken over and drawn
    std::atomic<int> row_below_{0};
    std::atomic<bool> restored_{false};
    termios saved_ = {};
    std::atomic<bool> saved_valid_{false};
};

}  // namespace wce
