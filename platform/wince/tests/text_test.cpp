// The layer's code page conversions and formatting routines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codepage.h"
#include "lasterror.h"
#include "stdstreams.h"
#include "textfmt.h"

namespace {

// Widens byte by byte. Without the cast to unsigned char a signed 0xE9 would become 0xFFE9 and not
// 0x00E9. The terminating 0 is part of the vector, so data() can be passed as a C string.
std::vector<WCHAR> W(const char *text) {
    std::vector<WCHAR> wide;
    for (; *text != 0; ++text) wide.push_back(static_cast<unsigned char>(*text));
    wide.push_back(0);
    return wide;
}

// Needs a terminated text. Anything beyond ASCII becomes '#', so that it cannot match an expected
// letter by losing its upper byte.
std::string Narrow(const WCHAR *wide) {
    std::string text;
    for (; *wide != 0; ++wide) text += *wide < 0x80 ? static_cast<char>(*wide) : '#';
    return text;
}

TEST(Formatting, WideFormatsTakeWideTextWithSAndNarrowTextWithCapitalS) {
    std::vector<WCHAR> hello = W("hello");
    // Text without a terminating 0: a precision must be all that is read of it.
    static const WCHAR unterminated[3] = {'a', 'b', 'c'};
    // The arguments differ in number and type from row to row and cannot be stored as data, so
    // each row brings a function that makes its own call.
    const struct {
        const char *format;
        std::string expected;
        std::function<int(WCHAR *, size_t, const WCHAR *)> format_into;
    } cases[] = {
        {"%02d %02d:%02d:%02d %04d\n", "01 00:00:00 1970\n",
         [](WCHAR *out, size_t n, const WCHAR *f) {
             return _snwprintf(out, n, f, 1, 0, 0, 0, 1970);
         }},
        {"[%s]", "[hello]",
         [&](WCHAR *out, size_t n, const WCHAR *f) { return _snwprintf(out, n, f, hello.data()); }},
        {"[%S|%hs]", "[abc|de]",
         [](WCHAR *out, size_t n, const WCHAR *f) { return _snwprintf(out, n, f, "abc", "de"); }},
        {"[%-6s|%6.2s]", "[hello |    he]",
         [&](WCHAR *out, size_t n, const WCHAR *f) {
             // The first pads "hello" on the right to 6; the second cuts to 2 characters before
             // padding on the left to 6.
             return _snwprintf(out, n, f, hello.data(), hello.data());
         }},
        {"%x %08X %u %d %+d", "ff 0000BEEF 4294967295 -7 +7",
         [](WCHAR *out, size_t n, const WCHAR *f) {
             // The -1 read as unsigned is 4294967295, and the plus flag gives a sign to 7.
             return _snwprintf(out, n, f, 255, 0xBEEF, -1, -7, 7);
         }},
        {"%c%C%%", "xy%",
         [](WCHAR *out, size_t n, const WCHAR *f) { return _snwprintf(out, n, f, 'x', 'y'); }},
        {"%*d|%-*d|%*d|", "   42|42   |42 |",
         [](WCHAR *out, size_t n, const WCHAR *f) {
             // The star takes the width from the arguments, ahead of the value. A negative width
             // means left alignment, so -3 with 42 gives "42" and one space.
             return _snwprintf(out, n, f, 5, 42, 5, 42, -3, 42);
         }},
        {"%I64d %lld", "-5000000000 12",
         [](WCHAR *out, size_t n, const WCHAR *f) {
             // The first value needs more than 32 bits. If I64 were read as a 32-bit size, the
             // number would be wrong and the 12 would be fetched from the wrong place.
             return _snwprintf(out, n, f, -5000000000LL, 12LL);
         }},
        {"%s", "(null)",
         [](WCHAR *out, size_t n, const WCHAR *f) { return _snwprintf(out, n, f, nullptr); }},
        {"[%.3s]", "[abc]",
         [](WCHAR *out, size_t n, const WCHAR *f) { return _snwprintf(out, n, f, unterminated); }},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.format);
        WCHAR out[64];
        // The result counts the characters without the terminating 0; the comparison after it
        // needs that 0 to find the end.
        EXPECT_EQ(row.format_into(out, 64, W(row.format).data()),
                  static_cast<int>(row.expected.size()));
        EXPECT_EQ(Narrow(out), row.expected);
    }
}

TEST(Formatting, BoundedFormattingCutsAndTerminates) {
    // Filled with 1 so that the terminating 0 has to be written by the call.
    WCHAR out[4] = {1, 1, 1, 1};
    // Six digits do not fit: three are stored, the fourth place gets the 0, and -1 reports the
    // cut. Three letters with their 0 fill the same buffer exactly and count as success.
    EXPECT_EQ(_snwprintf(out, 4, W("%d").data(), 123456), -1);
    EXPECT_EQ(Narrow(out), "123");
    EXPECT_EQ(_snwprintf(out, 4, W("abc").data()), 3);
    // The last element becomes the terminator, which leaves 1999 letters.
    std::vector<WCHAR> long_text(2000, 'a');
    long_text.back() = 0;
    std::vector<WCHAR> big(WSPRINTF_LIMIT + 16, 1);
    // wsprintfW is given no size and stops at its fixed limit, counting the 0 within it. Unlike
    // _snwprintf it returns the stored length when it cuts. The 1 still found right behind the
    // limit shows that nothing was written past it.
    EXPECT_EQ(wsprintfW(big.data(), W("%s").data(), long_text.data()), WSPRINTF_LIMIT - 1);
    EXPECT_EQ(big[WSPRINTF_LIMIT - 1], 0);
    EXPECT_EQ(big[WSPRINTF_LIMIT], 1);
}

TEST(Formatting, StreamOutputGoesToTheHostDescriptor) {
    testing::internal::CaptureStderr();
    // In a narrow format %s is narrow and %S wide; in the wide format of the next call it is the
    // other way round. The wide 0xE9 leaves as the single byte of code page 1252, not as UTF-8.
    ce_fprintf(_getstdfilex(2), "%s: %S\n", "open", W("caf\xE9").data());
    ce_fwprintf(_getstdfilex(2), W("%s|%S\n").data(), W("wide").data(), "narrow");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "open: caf\xE9\nwide|narrow\n");
    // There are streams 0 to 2 only, so this one is null and the call answers -1.
    EXPECT_EQ(ce_fprintf(_getstdfilex(3), "x"), -1);
}

TEST(CodePage, WesternConversionBothWays) {
    EXPECT_EQ(GetACP(), 1252u);
    // 0x80 is the euro sign in code page 1252; 0x81 has no character there and passes through
    // unchanged both ways. A length of -1 includes the terminating 0, hence 5 for four bytes.
    const char narrow[] = "A\x80\xE9\x81";
    WCHAR wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 8), 5);
    EXPECT_EQ(std::vector<WCHAR>(wide, wide + 5), (std::vector<WCHAR>{'A', 0x20AC, 0xE9, 0x81, 0}));
    CHAR back[8] = {};
    // Starts as TRUE, so the FALSE checked below must have been stored by the call.
    BOOL used_default = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 8, nullptr, &used_default), 5);
    EXPECT_STREQ(back, narrow);
    EXPECT_FALSE(used_default);
    // U+263A is not in the code page. With no default character given, '?' takes its place and the
    // flag is set; the result 2 includes the 0.
    const WCHAR unmapped[] = {0x263A, 0};
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, unmapped, -1, back, 8, nullptr, &used_default), 2);
    EXPECT_STREQ(back, "?");
    EXPECT_TRUE(used_default);
}

TEST(CodePage, SizesAndShortBuffers) {
    // With no buffer and size 0 the call only measures: 4 with the terminating 0 for length -1, 3
    // for an explicit length of 3.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
    WCHAR wide[2];
    // Clears an error left by earlier calls, so the one checked is from this conversion.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, Utf8WithSurrogatesAndMalformedBytes) {
    const char utf8[] = "a\xC3\xA9\xF0\x9F\x98\x80";
    WCHAR wide[8] = {};
    // Three characters and the 0 give 5 units, since the last character needs a surrogate pair.
    // Back in UTF-8 they take 1 + 2 + 4 + 1 = 8 bytes, the pair joined into one sequence again.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 8), 5);
    EXPECT_EQ(std::vector<WCHAR>(wide, wide + 5),
              (std::vector<WCHAR>{'a', 0xE9, 0xD83D, 0xDE00, 0}));
    CHAR back[16] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 16, nullptr, nullptr), 8);
    EXPECT_STREQ(back, utf8);
    // A lead byte without its continuation is no failure: it gives one replacement character.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3", 1, wide, 8), 1);  // cut sequence
    EXPECT_EQ(wide[0], 0xFFFD);
}

}  // namespace
