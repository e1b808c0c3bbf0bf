// The program's memory as the DOS services reach it: bytes by real-mode
// segment and offset, the byte i of an access lying at the linear address
// segment x 16 + offset + i. The host decides what lies outside its memory
// (an 8086 wraps at 1 MiB; a smaller model may refuse), and an access of
// which any byte lies outside moves nothing and returns false.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

class Memory {
public:
    virtual ~Memory() = default;
    virtual bool read(uint16_t segment, uint16_t offset, uint8_t *to, size_t count) const = 0;
    virtual bool write(uint16_t segment, uint16_t offset, const uint8_t *from, size_t count) = 0;
};

}  // namespace dos
