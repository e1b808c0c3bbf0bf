// Wide formatting and standard-stream output (stand in until the layer's own
// formatting services land). Conversions: d i u x X c s S and %%, with
// flags, width and precision.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>
#include "files_stdio.h"
#include "files_utf.h"

namespace {

// Callers hold its address as an opaque pointer from _getstdfilex; the print functions cast it
// back to reach the descriptor.
struct Stream {
  int fd;
};

Stream streams[3] = {{0}, {1}, {2}};

bool is_flag(WCHAR c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool is_digit(WCHAR c) { return c >= '0' && c <= '9'; }

// Pads text to the width of a narrow conversion spec such as "%-10.3s".
void append_padded(std::u16string *out, const std::u16string &text, const std::string &spec) {
  // For "%-10s" and the text "abc", the width is 10 and the pad 7, added after the text because of
  // the '-'. Text as long as the width or longer is kept whole.
  bool left = spec.find('-') != std::string::npos;
  // Starts after the '%'. Flags must be skipped first, so that a leading 0 counts as a flag and
  // not as part of the width.
  size_t i = 1;
  while (i < spec.size() && is_flag((WCHAR)spec[i])) ++i;
  size_t width = 0;
  while (i < spec.size() && is_digit((WCHAR)spec[i])) width = width * 10 + (spec[i++] - '0');
  const size_t pad = text.size() < width ? width - text.size() : 0;
  if (!left) out->append(pad, u' ');
  out->append(text);
  if (left) out->append(pad, u' ');
}

// Without a '.', the result is npos, the largest size_t, which the callers' comparisons treat as
// no limit. A '.' with no digits after it gives 0.
size_t precision_of(const std::string &spec) {
  const size_t dot = spec.find('.');
  if (dot == std::string::npos) return std::string::npos;
  size_t value = 0;
  for (size_t i = dot + 1; i < spec.size() && is_digit((WCHAR)spec[i]); ++i)
    value = value * 10 + (spec[i] - '0');
  return value;
}

// Leaves flags, width and precision to the host's snprintf by putting the conversion letter back
// on the spec. The argument list comes by pointer so that the argument read here is also used up
// for format_wide, which goes on with the next one.
void append_number(std::u16string *out, const std::string &spec, WCHAR conversion,
                   va_list *arguments) {
  char digits[64];
  const std::string narrow_spec = spec + (char)conversion;
  if (conversion == 'd' || conversion == 'i')
    snprintf(digits, sizeof digits, narrow_spec.c_str(), va_arg(*arguments, int));
  else
    snprintf(digits, sizeof digits, narrow_spec.c_str(), va_arg(*arguments, unsigned));
  for (const char *p = digits; *p != 0; ++p) out->push_back((char16_t)*p);
}

void append_text(std::u16string *out, const std::string &spec, WCHAR conversion,
                 va_list *arguments) {
  std::u16string text;
  const size_t precision = precision_of(spec);
  if (conversion == 'c') {
    // Read as int because a variadic call promotes a character argument to int.
    text.push_back((char16_t)va_arg(*arguments, int));
  } else if (conversion == 's') {
    const WCHAR *wide = va_arg(*arguments, const WCHAR *);
    if (wide == nullptr) text = u"(null)";
    for (size_t i = 0; wide != nullptr && wide[i] != 0 && i < precision; ++i)
      text.push_back((char16_t)wide[i]);
  } else {
    const char *narrow = va_arg(*arguments, const char *);
    wince_files::utf16_append(&text, narrow != nullptr ? narrow : "(null)", -1);
    // Precision counts UTF-16 units after conversion, not source bytes: "%.1S" of a two-byte "é"
    // keeps the whole letter.
    if (text.size() > precision) text.resize(precision);
  }
  append_padded(out, text, spec);
}

std::u16string format_wide(const WCHAR *format, va_list arguments) {
  std::u16string out;
  va_list walk;
  // Walks a copy, so the caller's own list is not advanced.
  va_copy(walk, arguments);
  for (size_t i = 0; format != nullptr && format[i] != 0; ++i) {
    if (format[i] != '%') {
      out.push_back((char16_t)format[i]);
      continue;
    }
    std::string spec = "%";
    ++i;
    while (is_flag(format[i]) || is_digit(format[i]) || format[i] == '.')
      spec.push_back((char)format[i++]);
    while (format[i] == 'l' || format[i] == 'h') ++i;  // ints are 32 bits either way
    const WCHAR conversion = format[i];
    // A format that ends inside a conversion, such as "50%", stops here: the text before the '%'
    // is kept and the unfinished part dropped. Going on would step past the terminating 0.
    if (conversion == 0) break;
    if (conversion == '%') out.push_back(u'%');
    else if (conversion == 'd' || conversion == 'i' || conversion == 'u' ||
             conversion == 'x' || conversion == 'X')
      append_number(&out, spec, conversion, &walk);
    else if (conversion == 'c' || conversion == 's' || conversion == 'S')
      append_text(&out, spec, conversion, &walk);
  }
  va_end(walk);
  return out;
}

// Repeats until all bytes are out, since write may take only part of them, and retries when a
// signal interrupts it. Returns the byte count, 0 for empty text, or -1 on failure, when some
// bytes may already have been written.
int write_all(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return -1;
    done += (size_t)written;
  }
  return (int)done;
}

}  // namespace

void *_getstdfilex(int stream) {
  return stream >= 0 && stream < 3 ? &streams[stream] : nullptr;
}

int ce_fprintf(void *stream, const char *format, ...) {
  if (stream == nullptr || format == nullptr) return -1;
  va_list arguments;
  va_start(arguments, format);
  va_list measure;
  // The text is formatted twice, first to measure it and then to fill the string. The first pass
  // uses up its argument list, so it gets a copy.
  va_copy(measure, arguments);
  const int length = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text(length > 0 ? (size_t)length : 0, '\0');
  // The extra 1 lets vsnprintf put its terminating 0 on the string's own terminator; with the
  // plain size the last character would be lost.
  if (length > 0) vsnprintf(&text[0], text.size() + 1, format, arguments);
  va_end(arguments);
  return length < 0 ? -1 : write_all(static_cast<Stream *>(stream)->fd, text);
}

int ce_fwprintf(void *stream, const WCHAR *format, ...) {
  if (stream == nullptr || format == nullptr) return -1;
  va_list arguments;
  va_start(arguments, format);
  const std::u16string wide = format_wide(format, arguments);
  va_end(arguments);
  const std::vector<WCHAR> units(wide.begin(), wide.end());
  std::string text;
  wince_files::utf8_append(&text, units.data(), (int)units.size());
  // Success reports UTF-16 units, not the bytes written: "é" gives 1 although 2 bytes go out.
  return write_all(static_cast<Stream *>(stream)->fd, text) < 0 ? -1 : (int)wide.size();
}

int _vsnwprintf(WCHAR *buffer, size_t count, const WCHAR *format, va_list arguments) {
  const std::u16string wide = format_wide(format, arguments);
  for (size_t i = 0; i < wide.size() && i < count; ++i) buffer[i] = wide[i];
  // With a count of 4, "abc" fits with its 0 and returns 3, while "abcd" fills all four places,
  // gets no 0 and returns -1.
  if (wide.size() >= count) return -1;
  buffer[wide.size()] = 0;
  return (int)wide.size();
}

int _snwprintf(WCHAR *buffer, size_t count, const WCHAR *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = _vsnwprintf(buffer, count, format, arguments);
  va_end(arguments);
  return result;
}
