// A console for tests: no input, and standard output and standard error
// gathered into one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console.h"

class RecordingConsole : public dos::Console {
public:
    int readByte() override { return -1; }
    size_t read(uint8_t *, size_t) override { return 0; }
    void write(const uint8_t *bytes, size_t count) override { text.append(bytes, bytes + count); }
    void writeError(const uint8_t *bytes, size_t count) override {
        text.append(bytes, bytes + count);
    }
    std::string text;
};
