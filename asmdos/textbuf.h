// asmdos: texts built piece by piece in a fixed buffer and cut at its
// capacity, with hexadecimal numbers written without printf: listing lines,
// replaced label names and trace lines are made of nothing else, and
// formatting was most of their cost. Each piece costs one test of the room
// left; a number's digits are made without a test per digit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace asmdos {

// The count of hexadecimal digits of `value` without leading zeros (1 for 0).
inline int hexcount(uint32_t value) { return (32 - __builtin_clz(value | 1u) + 3) / 4; }

// The eight capital hexadecimal digits of `value`, the highest first, into
// `out` (which holds 8), made side by side in one number: each digit's four
// bits spread to a byte of their own, then '0' added to every byte, and 7
// more where the digit is 10 or above ((d + 6) >> 4 is 1 there). No test and
// no store per digit.
inline void eighthexdigits(char *out, uint32_t value) {
    uint64_t x = value;
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;  // digit k in byte k, the lowest first
    uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
    x += 0x3030303030303030u + 7 * letters;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    x = __builtin_bswap64(x);  // the highest digit at the lowest address
#endif
    std::memcpy(out, &x, sizeof x);
}

// `value` shifted so that its highest digit (not a leading zero) is the
// word's highest.
inline uint32_t leadingdigits(uint32_t value) { return value << (32 - 4 * hexcount(value)) % 32; }

// The digits of `value` as "%X" writes them into `out`, which holds 8;
// returns their count.
inline int hexdigits(char *out, uint32_t value) {
    eighthexdigits(out, leadingdigits(value));
    return hexcount(value);
}

// A number in hexadecimal: hex(v) is "%X"; hex(v, 8) "%08X" and
// hex(v, 8, ' ') "%8X", filled on the left with `fill` to at least `width`
// characters (at most 8).
struct hexnumber {
    uint32_t value;
};

struct paddedhexnumber {
    uint32_t value;
    int width;
    char fill;
};

inline hexnumber hex(uint32_t value) { return {value}; }

inline paddedhexnumber hex(uint32_t value, int width, char fill = '0') {
    return {value, width, fill};
}

// A number in decimal, as "%d" writes it.
struct decimalnumber {
    int value;
};

inline decimalnumber dec(int value) { return {value}; }

// The first `length` characters of a text that need not end with a NUL.
struct textpiece {
    const char *text;
    size_t length;
};

// A string literal as a piece whose length the compiler knows: " = ["_t.
constexpr textpiece operator""_t(const char *text, size_t length) { return {text, length}; }

// The NUL is written only when the text is asked for as a C string.
template <size_t capacity>
struct textbuf {
    static_assert(capacity > 16, "room for a number and the NUL");
    char s[capacity];
    size_t n = 0;  // characters, at most capacity - 1

    void clear() { n = 0; }
    textpiece piece() const { return {s, n}; }
    const char *text() {
        s[n] = '\0';
        return s;
    }
    // What does not fit is cut off, so the text is always a beginning of
    // what was appended.
    textbuf &append(const char *text, size_t length) {
        size_t room = capacity - 1 - n;
        if (length > room) length = room;
        std::memcpy(s + n, text, length);
        n += length;
        return *this;
    }
    textbuf &operator<<(const char *text) { return append(text, std::strlen(text)); }
    textbuf &operator<<(textpiece piece) { return append(piece.text, piece.length); }
    template <size_t other>
    textbuf &operator<<(const textbuf<other> &t) {
        return append(t.s, t.n);
    }
    textbuf &operator<<(char c) {
        if (n < capacity - 1) s[n++] = c;
        return *this;
    }
    textbuf &operator<<(hexnumber h) {
        int count = hexcount(h.value);
        if (capacity - n > 8) {  // in place: what lies past the text's end is never read
            eighthexdigits(s + n, leadingdigits(h.value));
            n += static_cast<size_t>(count);
            return *this;
        }
        char text[8];
        eighthexdigits(text, leadingdigits(h.value));
        return append(text, static_cast<size_t>(count));
    }
    textbuf &operator<<(paddedhexnumber h) {
        int count = hexcount(h.value);
        int width = h.width < 8 ? h.width : 8;
        size_t fill = static_cast<size_t>(width > count ? width - count : 0);
        // Written in place when the fill and all eight digits fit; what lies
        // past the text's end is left over and never read.
        if (capacity - n > 16) {
            std::memset(s + n, h.fill, 8);
            eighthexdigits(s + n + fill, leadingdigits(h.value));
            n += fill + static_cast<size_t>(count);
            return *this;
        }
        char text[16];
        std::memset(text, h.fill, 8);
        eighthexdigits(text + fill, leadingdigits(h.value));
        return append(text, fill + static_cast<size_t>(count));
    }
    textbuf &operator<<(decimalnumber d) {
        // The magnitude as unsigned, so that the lowest int has one too.
        uint32_t magnitude = static_cast<uint32_t>(d.value);
        if (d.value < 0) magnitude = 0u - magnitude;
        char reversed[10];
        size_t count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (d.value < 0) *this << '-';
        while (count > 0) *this << reversed[--count];
        return *this;
    }
};

// A text written to a stream through a buffer, which is written out when a
// piece does not fit: nothing is cut, and a text of short pieces takes one
// write.
struct streamtext {
    static constexpr size_t capacity = 512;
    static constexpr size_t longestnumber = 20;  // a hexadecimal or decimal piece
    FILE *f;
    textbuf<capacity> buffer;

    explicit streamtext(FILE *stream) : f(stream) {}
    void flush() {
        if (buffer.n > 0) std::fwrite(buffer.s, 1, buffer.n, f);
        buffer.clear();
    }
    streamtext &operator<<(textpiece piece) {
        if (piece.length > capacity - 1 - buffer.n) {
            flush();
            if (piece.length > capacity - 1) {
                std::fwrite(piece.text, 1, piece.length, f);
                return *this;
            }
        }
        buffer << piece;
        return *this;
    }
    streamtext &operator<<(const char *text) { return *this << textpiece{text, std::strlen(text)}; }
    template <typename number>
    streamtext &operator<<(number piece) {
        static_assert(std::is_same<number, char>::value || std::is_same<number, hexnumber>::value ||
                          std::is_same<number, paddedhexnumber>::value ||
                          std::is_same<number, decimalnumber>::value,
                      "a character or a number");
        if (capacity - 1 - buffer.n <= longestnumber) flush();
        buffer << piece;
        return *this;
    }
};

// The pieces written to f, none when f is null, through one buffer.
template <typename... pieces>
void writetext(FILE *f, const pieces &...p) {
    if (!f) return;
    streamtext out(f);
    (out << ... << p);
    out.flush();
}

}  // namespace asmdos
