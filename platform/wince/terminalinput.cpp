// The terminal console's input requests: the queue of key events, and the
// reads that wait for keys.
#include <algorithm>
#include <cstring>

#include "consolewire.h"
#include "suspendguard.h"
#include "terminalconsole.h"
#include "terminalwire.h"

namespace wce {

using namespace terminal;

namespace {

// The error a character read fails with when its wait ends without any characters to give.
constexpr DWORD kOperationAborted = 995;

bool KeyCharacter(const INPUT_RECORD &record, WCHAR *character) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
    *character = record.Event.KeyEvent.uChar.UnicodeChar;
    return *character != 0;
}

}  // namespace

TerminalConsole::Reply TerminalConsole::ServeInput(const Request &request) {
    DWORD *count = static_cast<DWORD *>(request.output);
    switch (request.code) {
        case port::kQueryDevice:
            if (!Fits<DWORD>(request.output, request.output_size))
                return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
            std::memcpy(request.output, "CON:", 4);
            return Reply{TRUE, 4};
        case port::kWriteInput: {
            if (request.input == nullptr && request.input_size != 0)
                return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
            const INPUT_RECORD *records = static_cast<const INPUT_RECORD *>(request.input);
            const DWORD written =
                DWORD(std::min(size_t(request.input_size), kLargestInputQueue - input_.size()));
            input_.insert(input_.end(), records, records + written);
            if (Fits<DWORD>(request.output, request.output_size)) *count = written;
            return Reply{TRUE, sizeof(DWORD)};
        }
        default: break;
    }
    StartReading();
    if (request.code == port::kFlushInput) {
        input_.clear();
        return Reply{TRUE, 0};
    }
    if (request.code == port::kGetInputEvents) {
        if (!Fits<DWORD>(request.output, request.output_size))
            return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
        *count = DWORD(input_.size());
        return Reply{TRUE, sizeof(DWORD)};
    }
    // Peek: the count asked for is the input, the records go to the output.
    if (!Fits<DWORD>(request.input, request.input_size))
        return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    DWORD wanted = std::min(*static_cast<const DWORD *>(request.input), request.output_size);
    if (request.output == nullptr) wanted = 0;
    const DWORD peeked = std::min(wanted, DWORD(input_.size()));
    std::copy(input_.begin(), input_.begin() + peeked, static_cast<INPUT_RECORD *>(request.output));
    return Reply{TRUE, peeked};
}

TerminalConsole::Reply TerminalConsole::ReadInputRecords(const Request &request) {
    if (request.input == nullptr && request.input_size != 0)
        return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    INPUT_RECORD *records = static_cast<INPUT_RECORD *>(request.input);
    DWORD taken = 0;
    {
        SuspendGuard guard(lock_);
        StartReading();
    }
    if (request.input_size != 0) {
        WaitUntil([&] {
            while (taken < request.input_size && !input_.empty()) {
                records[taken++] = input_.front();
                input_.pop_front();
            }
            return taken != 0;
        });
    }
    if (Fits<DWORD>(request.output, request.output_size))
        *static_cast<DWORD *>(request.output) = taken;
    return Reply{TRUE, sizeof(DWORD)};
}

// A line read waits for Enter, echoing and editing the line as it is typed,
// and gives the line with a carriage return and line feed; without line
// input any typed characters do. An interruption of the waiting thread (a
// signal handler run on it) ends the wait.
TerminalConsole::Reply TerminalConsole::ReadCharacters(const Request &request) {
    const bool wide = request.code == port::kReadConsoleW;
    if (request.input == nullptr && request.input_size != 0)
        return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    bool line, echo;
    {
        SuspendGuard guard(lock_);
        StartReading();
        line = (input_mode_ & kLineInput) != 0;
        echo = line && (input_mode_ & kEchoInput) != 0;
    }
    DWORD *count = Fits<DWORD>(request.output, request.output_size)
                       ? static_cast<DWORD *>(request.output)
                       : nullptr;
    const bool got =
        request.input_size == 0 || WaitUntil([&] {
            return !ready_.empty() || (line ? TakeLineCharacters(echo) : TakeAnyCharacters());
        });
    if (!got) {
        if (count != nullptr) *count = 0;
        return Reply{Fail(kOperationAborted), sizeof(DWORD)};
    }
    SuspendGuard guard(lock_);
    const DWORD given = std::min(request.input_size, DWORD(ready_.size()));
    for (DWORD index = 0; index < given; ++index) {
        if (wide)
            static_cast<WCHAR *>(request.input)[index] = ready_[index];
        else
            static_cast<char *>(request.input)[index] = NarrowOf(ready_[index]);
    }
    ready_.erase(ready_.begin(), ready_.begin() + given);
    if (count != nullptr) *count = given;
    return Reply{TRUE, sizeof(DWORD)};
}

bool TerminalConsole::TakeLineCharacters(bool echo) {
    WCHAR character;
    while (!input_.empty()) {
        const bool typed = KeyCharacter(input_.front(), &character);
        input_.pop_front();
        if (!typed) continue;
        std::vector<WCHAR> shown;
        if (character == '\r') {
            line_.push_back('\r');
            line_.push_back('\n');
            ready_.swap(line_);
            line_.clear();
            if (echo) WriteWide({'\r', '\n'}, true);
            return true;
        }
        if (character == '\b') {
            if (line_.empty()) continue;
            line_.pop_back();
            shown = {'\b', ' ', '\b'};
        } else {
            line_.push_back(character);
            shown = {character};
        }
        if (echo) WriteWide(shown, true);
    }
    return false;
}

bool TerminalConsole::TakeAnyCharacters() {
    WCHAR character;
    for (; !input_.empty(); input_.pop_front())
        if (KeyCharacter(input_.front(), &character)) ready_.push_back(character);
    return !ready_.empty();
}

void TerminalConsole::WriteWide(const std::vector<WCHAR> &text, bool processed) {
    screen_.WriteText(text.data(), text.size(), processed, (output_mode_ & kWrapAtEndOfLine) != 0);
    drawn_ = true;
    Present();
}

}  // namespace wce
