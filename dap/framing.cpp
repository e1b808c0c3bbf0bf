// Reading and writing framed protocol messages.
#include "framing.h"
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The header block's end: a blank line, with CR LF or LF line ends.
size_t header_end(const std::string &b, size_t &sep) {
    // The earlier of the two blank lines ends the block, so one inside the body is not mistaken
    // for it. With neither present, lf is npos and that is returned.
    size_t crlf = b.find("\r\n\r\n"), lf = b.find("\n\n");
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
        sep = 4;
        return crlf;
    }
    sep = 2;
    return lf;
}

// The value of the Content-Length header; false when there is none or it is
// no number.
bool content_length(const std::string &headers, size_t &length, std::string &error) {
    size_t at = 0;
    while (at < headers.size()) {
        size_t eol = headers.find('\n', at);
        // The block was cut before its blank line, so its last line has no line end; `at` then
        // passes the size and the loop stops.
        if (eol == std::string::npos) eol = headers.size();
        std::string line = headers.substr(at, eol - at);
        at = eol + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string key = "Content-Length:";
        if (line.compare(0, key.size(), key) != 0) continue;
        const char *digits = line.c_str() + key.size();
        while (*digits == ' ') digits++;
        char *rest = nullptr;
        // strtoull sets errno on overflow but does not clear it on success, so an old value must
        // be removed first.
        errno = 0;
        const unsigned long long n = std::strtoull(digits, &rest, 10);
        // Refuses an empty value, trailing characters as in "12x", and overflow. The minus sign
        // needs its own test because strtoull accepts "-1" and wraps it to a huge number.
        if (rest == digits || *rest || errno || digits[0] == '-') {
            error = "Content-Length is no number: '" + line + "'";
            return false;
        }
        if (n > message_reader::max_body) {
            error = "Content-Length " + std::to_string(n) + " is over the limit of " +
                    std::to_string(message_reader::max_body) + " bytes";
            return false;
        }
        length = (size_t)n;
        return true;
    }
    error = "a message without a Content-Length header";
    return false;
}

}  // namespace

// True means that `result` is set, be it a message or an error; false means that more bytes are
// needed, and the buffer is left as it was.
bool message_reader::take_buffered(outcome &result, std::string &body, std::string &error) {
    size_t sep = 0;
    const size_t end = header_end(buffer_, sep);
    if (end == std::string::npos) {
        if (buffer_.size() <= max_header) return false;
        // No blank line comes in a header block of that size: drop it.
        error = "a header block longer than " + std::to_string(max_header) + " bytes";
        buffer_.clear();
        result = outcome::malformed;
        return true;
    }
    size_t length = 0;
    if (!content_length(buffer_.substr(0, end), length, error)) {
        // Without a usable length the body's end is unknown, so only the header block is dropped
        // and reading resumes right after it.
        buffer_.erase(0, end + sep);
        result = outcome::malformed;
        return true;
    }
    // The body is still incomplete. Nothing is erased, so the header is parsed again once more
    // bytes have come.
    if (buffer_.size() - (end + sep) < length) return false;
    body = buffer_.substr(end + sep, length);
    buffer_.erase(0, end + sep + length);
    result = outcome::message;
    return true;
}

// True when bytes were added. After false, ended_ tells the end of the stream from a wait that
// brought nothing.
bool message_reader::fill(int timeout_ms) {
    if (ended_) return false;
    pollfd p = {fd_, POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    char chunk[65536];
    ssize_t n;
    do n = read(fd_, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    buffer_.append(chunk, (size_t)n);
    return true;
}

message_reader::outcome message_reader::next(std::string &body, std::string &error,
                                             int timeout_ms) {
    for (;;) {
        outcome result;
        // The buffer comes before the stream: one read may bring several messages, and those
        // already complete are still delivered after the stream has ended.
        if (take_buffered(result, body, error)) return result;
        if (!fill(timeout_ms)) return ended_ ? outcome::end : outcome::timeout;
    }
}

bool write_message(int fd, const std::string &json) {
    // The length counts bytes, not characters, which is what size() gives for UTF-8 text.
    const std::string framed = "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json;
    size_t done = 0;
    while (done < framed.size()) {
        // write() may take only part of the data, so the loop goes on from where it stopped.
        ssize_t n = write(fd, framed.data() + done, framed.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}
