// The process's own standard streams as the program's console: buffered
// reading of standard input, shared by function 01h and handle 0, and
// buffered writing of standard output, flushed whenever input is awaited,
// before anything goes to standard error, and at the end. From a terminal,
// keys come one at a time and Ctrl-D ends the input (terminal.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console.h"
#include "terminal.h"

namespace dos {

class StandardConsole : public Console {
public:
    StandardConsole();
    ~StandardConsole() override;  // flushes standard output
    StandardConsole(const StandardConsole &) = delete;
    StandardConsole &operator=(const StandardConsole &) = delete;

    int readByte() override;
    size_t read(uint8_t *to, size_t count) override;
    void write(const uint8_t *bytes, size_t count) override;
    // Written after the output so far, so that both keep their order on a
    // shared terminal.
    void writeError(const uint8_t *bytes, size_t count) override;
    void flush();

    // The errno of the first write to standard output that failed, else 0.
    int outputError() const { return output_error_; }

private:
    bool fillInput();

    KeyboardMode keyboard_;
    std::vector<uint8_t> input_;
    size_t input_pos_ = 0;
    bool input_ended_ = false;
    std::vector<uint8_t> output_;
    bool output_is_terminal_ = false;
    int output_error_ = 0;
};

}  // namespace dos
