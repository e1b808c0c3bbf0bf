// Text gathered for one write to a stream: the tracer's step and a dump's
// line are put together here and written with one call, where a formatted
// print per field cost many times the work of the step it shows (the
// interpreter's line for a word that is no instruction uses the put_
// functions alone). The digits
// are those of printf's "%X" (upper case); a text longer than the buffer is
// written in parts, so nothing is ever cut.
//
// A text of bounded size is best made in place: room<N>() gives the place
// of at most N characters, the put_ functions fill it, and keep() ends the
// text where they stopped. Numbers are made without a loop or a branch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

class text_buffer {
public:
    static constexpr size_t capacity = 256;

    explicit text_buffer(FILE *to) : to_(to) {}
    text_buffer(const text_buffer &) = delete;
    text_buffer &operator=(const text_buffer &) = delete;
    ~text_buffer() { write(); }

    text_buffer &text(const char *s) { return bytes(s, std::strlen(s)); }
    text_buffer &bytes(const char *s, size_t n) {
        if (len_ + n > capacity) {
            write();
            if (n > capacity) {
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
        put_hex8(room<8>(), v);
        len_ += 8;
        return *this;
    }
    // As "%X": no leading zeros, one digit for 0.
    text_buffer &hex(uint32_t v) {
        char *at = room<8>();
        keep(put_hex(at, v));
        return *this;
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

    // The place of at most N more characters at the end of the text; keep()
    // then ends the text at the end of what was put there.
    template <size_t N>
    char *room() {
        static_assert(N <= capacity, "the room fits in the buffer");
        if (len_ + N > capacity) write();
        return data_ + len_;
    }
    void keep(const char *end) { len_ = (size_t)(end - data_); }

    // Writes what is gathered, with one call.
    void write() {
        if (len_ != 0) std::fwrite(data_, 1, len_, to_);
        len_ = 0;
    }

    // Eight digits at to, as "%08X"; the end of them.
    static char *put_hex8(char *to, uint32_t v) {
        const uint64_t digits = digits_in_memory_order(v);
        std::memcpy(to, &digits, 8);
        return to + 8;
    }
    // The digits of v at to as "%0NX" gives them with N = width (at most 8):
    // zeros before them up to width characters; the end of them.
    static char *put_hex_zeros(char *to, uint32_t v, size_t width) {
        const size_t n = ndigits(v) > width ? ndigits(v) : width;
        char all[8];
        put_hex8(all, v);
        std::memcpy(to, all + 8 - n, n);
        return to + n;
    }
    // The digits of v at to as "%X" gives them, in a room of 8 (all of which
    // it may write); the end of them.
    static char *put_hex(char *to, uint32_t v) {
        const size_t n = ndigits(v);
        const size_t skipped = 8 * (8 - n);  // bits of the leading zeros
        uint64_t digits = digits_in_memory_order(v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        digits <<= skipped;
#else
        digits >>= skipped;
#endif
        std::memcpy(to, &digits, 8);
        return to + n;
    }
    // Characters at to: the text s of n characters, n known when compiled.
    template <size_t N>
    static char *put_text(char *to, const char (&s)[N]) {
        std::memcpy(to, s, N - 1);
        return to + N - 1;
    }

private:
    // The digits of v without leading zeros (0 has one).
    static size_t ndigits(uint32_t v) { return (size_t)(35 - __builtin_clz(v | 1)) / 4; }
    // The eight characters of "%08X" as a number that is stored as them:
    // the nibbles are spread into its bytes and turned into digits all at
    // once.
    static uint64_t digits_in_memory_order(uint32_t v) {
        uint64_t x = v;
        x = (x | x << 16) & 0x0000FFFF0000FFFFull;
        x = (x | x << 8) & 0x00FF00FF00FF00FFull;
        x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;  // nibble i in byte i
        const uint64_t letters = (x + 0x0606060606060606ull) >> 4 & 0x0101010101010101ull;
        x += 0x3030303030303030ull + 7 * letters;  // '0'..'9', 'A'..'F'
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return x;  // byte 0, the last nibble, is already last in memory
#else
        return __builtin_bswap64(x);  // the first nibble at the lowest address
#endif
    }

    FILE *to_;
    char data_[capacity];
    size_t len_ = 0;
};
