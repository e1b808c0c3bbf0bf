// The program's standard streams as the DOS services use them: function 01h
// and handle 0 read standard input, function 02h and handle 1 write standard
// output, handle 2 writes standard error. StandardConsole (standard_console.h)
// gives them the process's own streams; a test or a host with streams of its
// own implements this interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

class Console {
public:
    virtual ~Console() = default;
    // The next input byte, or -1 at the end of the input.
    virtual int readByte() = 0;
    // Up to count bytes; waits for the first one only. 0 at the end of input.
    virtual size_t read(uint8_t *to, size_t count) = 0;
    virtual void write(const uint8_t *bytes, size_t count) = 0;
    void writeByte(uint8_t byte) { write(&byte, 1); }
    // Standard error, after everything written to standard output so far.
    virtual void writeError(const uint8_t *bytes, size_t count) = 0;
};

}  // namespace dos
