// Error collection: every refusal names the file and line it belongs to.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dosbuild {

struct Diagnostic {
    std::string file;  // empty for errors of the whole link
    int line = 0;      // 0 when no single line is at fault
    std::string message;
};

class Diagnostics {
public:
    // Takes the message's text; a message made for the call is moved, not copied.
    void error(const std::string &file, int line, std::string message) {
        list_.push_back({file, line, std::move(message)});
    }
    bool any() const { return !list_.empty(); }
    const std::vector<Diagnostic> &all() const { return list_; }

private:
    std::vector<Diagnostic> list_;
};

// The parts as one text, made in one allocation at most instead of one per
// part joined: messages are made by the hundred for a text full of errors.
inline std::string joined(std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (std::string_view part : parts) text += part;
    return text;
}

// "FILE:LINE: message", or "FILE: message", or the message alone; control
// characters but the line end are written as \xNN.
std::string format(const Diagnostic &d);

// The same text, appended to text.
void append_formatted(std::string &text, const Diagnostic &d);

}  // namespace dosbuild
