// The texts that listings, traces and logs are built of: numbers as printf
// writes them, a text cut at its buffer's capacity, and texts written to a
// stream whole, however long.
#include <climits>
#include <cstdio>
#include <string>

#include "support.h"
#include "textbuf.h"

// support.h has a asmdos::hex() and a streamtext() of its own: the module's are named
// in full.
using asmdos::dec;
using asmdos::hexdigits;
using asmdos::textbuf;
using asmdos::textpiece;
using asmdos::writetext;

namespace {

std::string printed(const char *format, uint32_t value) {
    char s[32];
    std::snprintf(s, sizeof s, format, value);
    return s;
}

template <size_t capacity>
std::string textof(const textbuf<capacity> &t) {
    return std::string(t.s, t.n);
}

}  // namespace

// Every count of digits, the digits 9 and A side by side, and each width the
// listings use, with zeros and with blanks.
TEST(textbuf, hexadecimallikeprintf) {
    const uint32_t values[] = {
        0,          1,          9,          0xA,        0xF,        0x10,      0x9A,      0xFF,
        0x100,      0xABC,      0x1000,     0x9AF09,    0x123456,   0xFFFFFF,  0x1000000, 0xA9B8C7D,
        0x10000000, 0x89ABCDEF, 0xFFFFFFFF, 0xF0000000, 0x0F0F0F0F, 0x7FFFFFFF};
    for (uint32_t v : values) {
        textbuf<64> t;
        t << asmdos::hex(v) << '|' << asmdos::hex(v, 4) << '|' << asmdos::hex(v, 7) << '|'
          << asmdos::hex(v, 8) << '|' << asmdos::hex(v, 8, ' ');
        EXPECT_EQ(textof(t), printed("%X|", v) + printed("%04X|", v) + printed("%07X|", v) +
                                 printed("%08X|", v) + printed("%8X", v));
        char digits[8];
        EXPECT_EQ(std::string(digits, static_cast<size_t>(hexdigits(digits, v))), printed("%X", v));
    }
}

TEST(textbuf, decimallikeprintf) {
    for (int v : {0, 7, -7, 10, 256, -100000, INT_MAX, INT_MIN}) {
        textbuf<32> t;
        t << dec(v);
        char s[16];
        std::snprintf(s, sizeof s, "%d", v);
        EXPECT_EQ(textof(t), s);
    }
}

// A text keeps its first capacity - 1 characters, whatever the pieces that
// cross the end: a string, a character, a number in place or near the end.
TEST(textbuf, cutatitscapacity) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t before = 0; before < 24; ++before) {
        textbuf<20> t;
        t << textpiece{letters.c_str(), before} << asmdos::hex(0x89ABCDEF) << 'x' << "yz"
          << asmdos::hex(0x5, 8);
        std::string whole = letters.substr(0, before) + "89ABCDEFxyz00000005";
        EXPECT_EQ(t.text(), whole.substr(0, 19)) << before;
    }
}

// A stream gets every piece, those longer than the buffer too, in order.
TEST(textbuf, streamsgeteverything) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string longer(2000, 'L');
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        writetext(f, "step ", dec(i), ' ', asmdos::hex(0xA0u + static_cast<uint32_t>(i)), " <",
                  longer.c_str(), ">\n");
        expected +=
            "step " + std::to_string(i) + " " + printed("%X", 0xA0u + i) + " <" + longer + ">\n";
    }
    writetext(nullptr, "nothing");
    EXPECT_EQ(::streamtext(f), expected);
}
