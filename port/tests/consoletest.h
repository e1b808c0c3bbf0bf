// Shared pieces of the console tests: the port's console exports, reached as
// a program of the platform reaches them, and byte builders for the wire.
#pragma once
#include <cstdint>
#include <vector>

#include "consoleapi.h"
#include "consoledriver.h"
#include "coredll.h"
#include "portlib.h"

namespace consoletest {

// Little-endian bytes, built field by field.
class Bytes {
public:
    Bytes &Word(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    Bytes &Pointer(const void *pointer) {
        return Word(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)));
    }
    Bytes &Half(uint16_t value) {
        bytes_.push_back(static_cast<uint8_t>(value));
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
        return *this;
    }
    Bytes &Coord(int16_t x, int16_t y) {
        return Half(static_cast<uint16_t>(x)).Half(static_cast<uint16_t>(y));
    }
    Bytes &Raw(const void *data, size_t size) {
        const uint8_t *from = static_cast<const uint8_t *>(data);
        bytes_.insert(bytes_.end(), from, from + size);
        return *this;
    }
    operator std::vector<uint8_t>() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

inline std::vector<WCHAR> Wide(const char *text) {
    std::vector<WCHAR> wide;
    for (; *text != 0; ++text) wide.push_back(static_cast<unsigned char>(*text));
    return wide;
}

inline wce::ConsoleDriverDouble &Driver() { return wce::ConsoleDriver(); }

// The console start-up, once per test program.
inline void StartConsole() {
    static bool started = [] {
        PORT_EXPORT(__consoleinit)();
        return true;
    }();
    (void)started;
}

}  // namespace consoletest
