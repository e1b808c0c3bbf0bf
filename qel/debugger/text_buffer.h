// Text gathered for one write to a stream: the tracer's step and a dump's
// line are put together here and written with one call, where a formatted
// print per field cost many times the work of the step it shows. The digits
// are those of printf's "%X" (upper case); a text longer than the buffer is
// written in parts, so nothing is ever cut.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

class text_buffer {
public:
    explicit text_buffer(FILE *to) : to_(to) {}
    text_buffer(const text_buffer &) = delete;
    text_buffer &operator=(const text_buffer &) = delete;
    ~text_buffer() { write(); }

    text_buffer &text(const char *s) {
        while (*s) put(*s++);
        return *this;
    }
    // Eight digits, as "%08X".
    text_buffer &hex8(uint32_t v) {
        make_room(8);
        for (int shift = 28; shift >= 0; shift -= 4) data_[len_++] = digit(v >> shift);
        return *this;
    }
    // As "%X": no leading zeros, one digit for 0.
    text_buffer &hex(uint32_t v) { return hex_width(v, 1); }
    // As "%NX" with N = width: blanks before the digits up to width characters.
    text_buffer &hex_width(uint32_t v, int width) {
        int ndigits = 1;
        while (ndigits < 8 && (v >> (4 * ndigits)) != 0) ndigits++;
        for (int i = ndigits; i < width; i++) put(' ');
        make_room(8);
        for (int i = ndigits - 1; i >= 0; i--) data_[len_++] = digit(v >> (4 * i));
        return *this;
    }
    // Writes what is gathered, with one call.
    void write() {
        if (len_ != 0) std::fwrite(data_, 1, len_, to_);
        len_ = 0;
    }

private:
    static char digit(uint32_t v) { return "0123456789ABCDEF"[v & 15]; }
    void make_room(size_t n) {
        if (len_ + n > sizeof data_) write();
    }
    void put(char c) {
        make_room(1);
        data_[len_++] = c;
    }

    FILE *to_;
    char data_[256];
    size_t len_ = 0;
};
