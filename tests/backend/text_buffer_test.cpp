// text_buffer: the digits of printf's %08X, %X and %3X, and texts longer
// than the buffer written whole.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "core/text_buffer.h"

namespace {

// What fill writes into a text_buffer on a stream in memory.
template <class Fill>
std::string written(Fill fill) {
    char *data = nullptr;
    size_t size = 0;
    // data and size are dependable only after a flush or close, so they are read after fclose; the
    // buffer is then the caller's to free.
    FILE *stream = open_memstream(&data, &size);
    {
        // The inner block destroys the text_buffer while the stream is still open, so text written
        // out at that point still arrives.
        text_buffer text(stream);
        fill(text);
    }
    std::fclose(stream);
    std::string result(data, size);
    std::free(data);
    return result;
}

std::string printed(const char *format, uint32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

TEST(TextBuffer, WritesTheDigitsOfPrintf) {
    // The values sit at digit and length changes: 9 to A, F to 10, and FFF to 1000, where %3X
    // stops padding and prints four digits uncut.
    for (uint32_t v : {0u, 1u, 9u, 0xAu, 0xFu, 0x10u, 0x9Au, 0xFFFu, 0x1000u, 0x12345678u,
                       0x89ABCDEFu, 0x0FFFFFFFu, 0x10000000u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(written([v](text_buffer &t) { t.hex8(v); }), printed("%08X", v)) << v;
        EXPECT_EQ(written([v](text_buffer &t) { t.hex(v); }), printed("%X", v)) << v;
        EXPECT_EQ(written([v](text_buffer &t) { t.hex_width(v, 3); }), printed("%3X", v)) << v;
        EXPECT_EQ(written([v](text_buffer &t) { t.hex_width(v, 12); }), printed("%12X", v)) << v;
    }
}

TEST(TextBuffer, WritesTextsLongerThanItsRoomWhole) {
    // The 40 lines of 14 characters test many small pieces (560 in all); this one tests a single
    // piece of 1000.
    const std::string long_text(1000, 'x');
    std::string expected;
    for (int i = 0; i < 40; i++) expected += "line " + printed("%08X", i) + "\n";
    expected += long_text + "end";
    EXPECT_EQ(written([&](text_buffer &t) {
                  for (int i = 0; i < 40; i++) t.text("line ").hex8(i).text("\n");
                  t.text(long_text.c_str()).text("end");
              }),
              expected);
}

}  // namespace
