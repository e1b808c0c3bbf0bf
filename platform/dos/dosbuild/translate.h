// Turns one checked TASM statement into the NASM lines that encode it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "module.h"

namespace dosbuild {

struct Resolved {
    bool constant = false;  // an equ value, else an address
    uint32_t value = 0;
    std::string nasm;  // the address's name in the NASM text
};

// Looks a name up as the current file sees it; false with an error text
// when the name is unknown there.
// The NASM lines of a statement as one text, each line ending in a line
// end; its room is kept from one statement to the next.
class NasmLines {
public:
    void push_back(std::string_view line) {
        append(line);
        end_line();
    }
    // A line in parts: the parts, then its end.
    void append(std::string_view part) { text_ += part; }
    void end_line() { text_ += '\n'; }
    void clear() { text_.clear(); }
    const std::string &text() const { return text_; }

private:
    std::string text_;
};

using Resolver = std::function<bool(const std::string &name, Resolved &out, std::string &error)>;

bool translate(const Statement &st, Segment seg, const Resolver &resolve, NasmLines &out,
               std::string &error);

}  // namespace dosbuild
