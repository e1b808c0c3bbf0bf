// Text gathered for one write to a stream: the tracer's step and a dump's
// line are put together here and written with one call, where a formatted
// print per field cost many times the work of the step it shows. The digits
// are those of printf's "%X" (upper case); a text longer than the buffer is
// written in parts, so nothing is ever cut. Texts are copied whole and
// numbers made without a loop, so that a step takes few branches.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

class text_buffer {
public:
    explicit text_buffer(FILE *to) : to_(to) {}
    text_buffer(const text_buffer &) = delete;
    text_buffer &operator=(const text_buffer &) = delete;
    ~text_buffer() { write(); }

    text_buffer &text(const char *s) { return bytes(s, std::strlen(s)); }
    text_buffer &bytes(const char *s, size_t n) {
        if (len_ + n > sizeof data_) {
            write();
            if (n > sizeof data_) {
                std::fwrite(s, 1, n, to_);
                return *this;
            }
        }
        std::memcpy(data_ + len_, s, n);
        len_ += n;
        return *this;
    }
    // Eight digits, as "%08X".
    text_buffer &hex8(uint32_t v) {
        char digits[8];
        put_hex8(digits, v);
        return bytes(digits, 8);
    }
    // As "%X": no leading zeros, one digit for 0.
    text_buffer &hex(uint32_t v) {
        char digits[8];
        put_hex8(digits, v);
        const size_t n = ndigits(v);
        return bytes(digits + 8 - n, n);
    }
    // As "%NX" with N = width: blanks before the digits up to width characters.
    text_buffer &hex_width(uint32_t v, size_t width) {
        static const char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        const size_t n = ndigits(v);
        for (size_t pad = width > n ? width - n : 0; pad > 0;) {
            const size_t part = pad < sizeof blanks ? pad : sizeof blanks;
            bytes(blanks, part);
            pad -= part;
        }
        return hex(v);
    }
    // Room for N characters at the end of the text, which the caller fills
    // at once: one check for a whole block of fixed size.
    template <size_t N>
    char *extend() {
        static_assert(N <= sizeof data_, "a block fits in the buffer");
        if (len_ + N > sizeof data_) write();
        char *at = data_ + len_;
        len_ += N;
        return at;
    }
    // Eight digits at to, as "%08X". The nibbles are spread into the bytes
    // of one 64-bit number and turned into digits all at once, without a
    // branch or a table.
    static void put_hex8(char *to, uint32_t v) {
        uint64_t x = v;
        x = (x | x << 16) & 0x0000FFFF0000FFFFull;
        x = (x | x << 8) & 0x00FF00FF00FF00FFull;
        x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;  // nibble i in byte i
        const uint64_t letters = (x + 0x0606060606060606ull) >> 4 & 0x0101010101010101ull;
        x += 0x3030303030303030ull + 7 * letters;  // '0'..'9', 'A'..'F'
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // Byte 0 (the last nibble) is already last in memory.
#else
        x = __builtin_bswap64(x);  // the first nibble at the lowest address
#endif
        std::memcpy(to, &x, 8);
    }
    // Writes what is gathered, with one call.
    void write() {
        if (len_ != 0) std::fwrite(data_, 1, len_, to_);
        len_ = 0;
    }

private:
    // The digits of v without leading zeros (0 has one).
    static size_t ndigits(uint32_t v) { return (size_t)(35 - __builtin_clz(v | 1)) / 4; }

    FILE *to_;
    char data_[256];
    size_t len_ = 0;
};
