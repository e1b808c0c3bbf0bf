// The framing of the Debug Adapter Protocol: each message is a header block
// ("Content-Length: N", a blank line) and N bytes of JSON.
#pragma once
#include <cstddef>
#include <string>

// Reads framed messages from a file descriptor, with a timeout per wait.
class message_reader {
public:
    explicit message_reader(int fd) : fd_(fd) {}

    enum class outcome {
        message,    // body holds the message's JSON text
        malformed,  // error says what was wrong; the bad part is skipped
        timeout,    // nothing complete arrived in time
        end,        // the input has ended
    };
    // Waits at most timeout_ms (negative: without a limit) for more input.
    outcome next(std::string &body, std::string &error, int timeout_ms);

    static constexpr size_t max_header = 8192;
    static constexpr size_t max_body = 16u << 20;

private:
    // A message or malformed header already in the buffer.
    bool take_buffered(outcome &result, std::string &body, std::string &error);
    bool fill(int timeout_ms);  // false: nothing came (timeout or end)

    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

// Writes one message with its header to the file descriptor; false when it
// cannot be written (the client is gone).
bool write_message(int fd, const std::string &json);
