/*
 * Converts between UTF-8 and UTF-16 one code point at a time, adding to the end of the caller's
 * string. Each direction first settles the length, then decodes a code point and encodes it in the
 * other form. A malformed piece becomes U+FFFD and the conversion goes on, so neither function
 * reports failure.
 */
#include "files_utf.h"

namespace wince_files {

namespace {

constexpr char32_t replacement = 0xFFFD;

void put_utf8(std::string *out, char32_t code) {
  if (code < 0x80) {
    out->push_back((char)code);
  } else if (code < 0x800) {
    // The lead byte carries the top bits and each following byte six more: 0xE9 becomes 0xC3 0xA9.
    out->push_back((char)(0xC0 | code >> 6));
    out->push_back((char)(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back((char)(0xE0 | code >> 12));
    out->push_back((char)(0x80 | (code >> 6 & 0x3F)));
    out->push_back((char)(0x80 | (code & 0x3F)));
  } else {
    out->push_back((char)(0xF0 | code >> 18));
    out->push_back((char)(0x80 | (code >> 12 & 0x3F)));
    out->push_back((char)(0x80 | (code >> 6 & 0x3F)));
    out->push_back((char)(0x80 | (code & 0x3F)));
  }
}

size_t measure(const WCHAR *wide, int count) {
  if (count >= 0) return (size_t)count;
  size_t length = 0;
  while (wide[length] != 0) ++length;
  return length;
}

size_t measure(const char *text, int count) {
  if (count >= 0) return (size_t)count;
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Decodes one UTF-8 sequence at text[i]; returns its length (1 for a bad byte).
size_t decode_utf8(const unsigned char *text, size_t length, size_t i, char32_t *code) {
  const unsigned char lead = text[i];
  size_t extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
  if (lead < 0x80 || extra == 0) {
    *code = lead < 0x80 ? lead : replacement;
    return 1;
  }
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. For
  // 0xE2 0x82 0xAC the value grows from 0x2 to 0x82 to 0x20AC.
  char32_t value = lead & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    if (i + k >= length || (text[i + k] & 0xC0) != 0x80) {
      *code = replacement;
      return 1;
    }
    value = value << 6 | (text[i + k] & 0x3F);
  }
  // The least value that needs each length, indexed by the number of further bytes. 0xE0 0x80 0x80
  // decodes to 0, below 0x800, and is refused as overlong.
  static const char32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
  const bool bad = value < smallest[extra] || value > 0x10FFFF ||
                   (value >= 0xD800 && value < 0xE000);
  *code = bad ? replacement : value;
  return bad ? 1 : extra + 1;
}

}  // namespace

void utf8_append(std::string *out, LPCWSTR wide, int count) {
  const size_t length = measure(wide, count);
  for (size_t i = 0; i < length; ++i) {
    char32_t code = wide[i];
    const bool high = code >= 0xD800 && code < 0xDC00;
    if (high && i + 1 < length && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      // The pair 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is
      // skipped, as it is already used.
      code = 0x10000 + ((code - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code < 0xE000) {
      // A surrogate without its partner, also one cut off by the count, has no code point of its
      // own.
      code = replacement;
    }
    put_utf8(out, code);
  }
}

void utf16_append(std::u16string *out, LPCSTR text, int count) {
  const size_t length = measure(text, count);
  const unsigned char *bytes = (const unsigned char *)text;
  for (size_t i = 0; i < length;) {
    char32_t code;
    i += decode_utf8(bytes, length, i, &code);
    if (code >= 0x10000) {
      out->push_back((char16_t)(0xD800 + ((code - 0x10000) >> 10)));
      out->push_back((char16_t)(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out->push_back((char16_t)code);
    }
  }
}

}  // namespace wince_files
