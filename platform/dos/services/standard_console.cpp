#include "standard_console.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace dos {
namespace {

constexpr size_t kBufferSize = 4096;

// Returns 0, or the errno of the write that failed.
int writeAll(int fd, const uint8_t *bytes, size_t count) {
    while (count > 0) {
        ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return errno;
        if (done == 0) return EIO;
        bytes += done;
        count -= static_cast<size_t>(done);
    }
    return 0;
}

}  // namespace

StandardConsole::StandardConsole() : output_is_terminal_(isatty(STDOUT_FILENO) != 0) {
    input_.reserve(kBufferSize);
    output_.reserve(kBufferSize);
}

StandardConsole::~StandardConsole() { flush(); }

bool StandardConsole::fillInput() {
    if (input_ended_) return false;
    flush();  // whoever waits to type has seen all output so far
    input_.resize(kBufferSize);
    ssize_t got;
    do {
        got = ::read(STDIN_FILENO, input_.data(), input_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        input_.clear();
        input_ended_ = true;
        return false;
    }
    input_.resize(static_cast<size_t>(got));
    input_pos_ = 0;
    // A terminal in key-at-a-time mode passes Ctrl-D as a byte; it still ends
    // the input, as it does for line input.
    if (keyboard_.active()) {
        auto key = std::find(input_.begin(), input_.end(), keyboard_.endOfInputKey());
        if (key != input_.end()) {
            input_.erase(key, input_.end());
            input_ended_ = true;
            return !input_.empty();
        }
    }
    return true;
}

int StandardConsole::readByte() {
    if (input_pos_ >= input_.size() && !fillInput()) return -1;
    return input_[input_pos_++];
}

size_t StandardConsole::read(uint8_t *to, size_t count) {
    if (count == 0) return 0;
    if (input_pos_ >= input_.size() && !fillInput()) return 0;
    size_t taken = std::min(count, input_.size() - input_pos_);
    std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(input_pos_), taken, to);
    input_pos_ += taken;
    return taken;
}

void StandardConsole::write(const uint8_t *bytes, size_t count) {
    output_.insert(output_.end(), bytes, bytes + count);
    if (output_is_terminal_ || output_.size() >= kBufferSize) flush();
}

void StandardConsole::writeError(const uint8_t *bytes, size_t count) {
    flush();
    writeAll(STDERR_FILENO, bytes, count);  // nowhere left to say that it failed
}

// Output that cannot be written is dropped; the first failure is kept for
// the end of the run.
void StandardConsole::flush() {
    int error = writeAll(STDOUT_FILENO, output_.data(), output_.size());
    if (error != 0 && output_error_ == 0) output_error_ = error;
    output_.clear();
}

}  // namespace dos
