// Both streams are made with fopencookie, which emscripten's C library has.
#include "textstream.h"

namespace {

ssize_t sink_write(void *cookie, const char *buf, size_t size) {
    // Taking the whole size tells stdio that nothing is left to retry; a smaller count would be a
    // write error.
    static_cast<text_sink *>(cookie)->text.append(buf, size);
    return (ssize_t)size;
}

ssize_t source_read(void *cookie, char *buf, size_t size) {
    text_source *src = static_cast<text_source *>(cookie);
    size_t n = 0;
    while (n < size && src->pos < src->pending.size()) buf[n++] = src->pending[src->pos++];
    // With nothing pending this is 0, which stdio takes as end of file and remembers in the
    // stream.
    return (ssize_t)n;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An unbuffered stream over the cookie: nothing waits in a buffer of its own.
FILE *open_unbuffered(void *cookie, const char *mode, cookie_io_functions_t fns) {
    FILE *f = fopencookie(cookie, mode, fns);
    // setvbuf has to come before the first read or write on the stream.
    if (f) std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

}  // namespace

text_sink::text_sink()
    : stream(open_unbuffered(this, "w", {nullptr, sink_write, nullptr, nullptr})) {}

text_sink::~text_sink() {
    if (stream) std::fclose(stream);
}

std::string text_sink::take() {
    if (stream) std::fflush(stream);
    std::string out;
    out.swap(text);
    return out;
}

text_source::text_source()
    : stream(open_unbuffered(this, "r", {source_read, nullptr, nullptr, nullptr})) {}

text_source::~text_source() {
    if (stream) std::fclose(stream);
}

void text_source::replace(const std::string &text) {
    pending = text;
    pos = 0;
    if (stream) std::clearerr(stream);
}

void text_source::append(const std::string &text) {
    // Drops what was already read, so pos must return to 0 with it: "ab" with pos 1 plus "c"
    // leaves "bc".
    pending.erase(0, pos);
    pos = 0;
    pending += text;
    // Clears the end-of-file mark an earlier dry read may have left, so that reads reach the new
    // text.
    if (stream) std::clearerr(stream);
}

bool text_source::has_word() const {
    for (size_t i = pos; i < pending.size(); i++)
        if (!is_blank(pending[i])) return true;
    return false;
}
