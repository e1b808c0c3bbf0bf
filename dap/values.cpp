// Hexadecimal values, register names, expressions and base64 for the adapter.
#include "values.h"
#include <cstdio>

std::string hex8(uint32_t v) {
    // Eight digits and the terminating NUL.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

std::string memory_ref(uint32_t a) { return "0x" + hex8(a); }

// Assigns v only on success. An empty string is refused, and so is "0x" alone, whose x is then
// read as a digit.
bool parse_hex(const std::string &s, uint32_t &v) {
    size_t at = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 2 : 0;
    if (at == s.size()) return false;
    uint64_t value = 0;
    for (; at < s.size(); at++) {
        const char c = s[at];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * 16 + (uint64_t)d;
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // Leading zeros do no harm: 0000000012 passes, while 100000000 fails at its ninth digit.
        if (value > UINT32_MAX) return false;
    }
    v = (uint32_t)value;
    return true;
}

int register_of(const std::string &name) {
    if (name.size() != 2 || (name[0] != 'r' && name[0] != 'R')) return -1;
    uint32_t n;
    // One digit remains, so the result is 0 to 15: "rF" gives 15, "rG" gives -1.
    return parse_hex(name.substr(1), n) ? (int)n : -1;
}

expression parse_expression(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    std::string s = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    expression e;
    e.text = s;
    if ((e.reg_index = register_of(s)) >= 0) {
        e.kind = expression::reg;
        return e;
    }
    if (s == "sva") {
        e.kind = expression::sva;
        return e;
    }
    // Only s loses its brackets; e.text keeps them. If no number results, kind stays none, but the
    // text is still there for the label lookup in on_evaluate().
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    if (parse_hex(s, e.addr)) e.kind = expression::address;
    return e;
}

std::string base64(const unsigned char *bytes, size_t n) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (size_t i = 0; i < n; i += 3) {
        // Missing bytes of the last group count as zero and their digits become "=": the bytes 01
        // 02 give v = 010200 and the text "AQI=".
        const uint32_t b0 = bytes[i], b1 = i + 1 < n ? bytes[i + 1] : 0,
                       b2 = i + 2 < n ? bytes[i + 2] : 0;
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < n ? digits[v >> 6 & 63] : '=';
        out += i + 2 < n ? digits[v & 63] : '=';
    }
    return out;
}
