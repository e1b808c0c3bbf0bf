#include "lexer.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace dosbuild {

std::string lower(const std::string &text) {
    std::string out = text;
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_punct(const Token &t, char c) {
    return t.kind == TokKind::punct && t.text.size() == 1 && t.text[0] == c;
}

bool is_word(const Token &t, const char *lowered) {
    if (t.kind != TokKind::ident) return false;
    size_t i = 0;
    for (; i < t.text.size(); ++i)
        if (lowered[i] == '\0' || std::tolower(static_cast<unsigned char>(t.text[i])) !=
                                      static_cast<unsigned char>(lowered[i]))
            return false;
    return lowered[i] == '\0';
}

namespace {

bool ident_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$' ||
           c == '?';
}

bool ident_char(char c) { return ident_start(c) || std::isdigit(static_cast<unsigned char>(c)); }

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// Reads the digits of a number in the given base; false on a bad digit or a
// value beyond 32 bits.
bool read_digits(const std::string &digits, unsigned base, uint32_t &value) {
    if (digits.empty()) return false;
    uint64_t v = 0;
    for (char c : digits) {
        unsigned d = static_cast<unsigned>(digit_value(c));
        if (d >= base) return false;
        v = v * base + d;
        if (v > 0xFFFFFFFFull) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

bool parse_number(const std::string &word, uint32_t &value) {
    char last = static_cast<char>(std::tolower(static_cast<unsigned char>(word.back())));
    std::string body = word.substr(0, word.size() - 1);
    switch (last) {
        case 'h': return read_digits(body, 16, value);
        case 'b': return read_digits(body, 2, value);
        case 'o':
        case 'q': return read_digits(body, 8, value);
        case 'd': return read_digits(body, 10, value);
        default: return read_digits(word, 10, value);
    }
}

}  // namespace

bool tokenize(const std::string &line, std::vector<Token> &out, std::string &error) {
    out.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ';') break;
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '\'' || c == '"') {
            std::string text;
            size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (line[j] == c) {
                    if (j + 1 < n && line[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                text += line[j++];
            }
            if (!closed) {
                error = "string without its closing quote";
                return false;
            }
            out.push_back({TokKind::string, std::move(text), 0});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && std::isalnum(static_cast<unsigned char>(line[j]))) ++j;
            Token t{TokKind::number, line.substr(i, j - i), 0};
            if (!parse_number(t.text, t.value)) {
                error = "bad number '" + t.text + "'";
                return false;
            }
            out.push_back(std::move(t));
            i = j;
        } else if (ident_start(c) || (c == '.' && i + 1 < n && ident_start(line[i + 1]))) {
            size_t j = i + 1;
            while (j < n && ident_char(line[j])) ++j;
            out.push_back({TokKind::ident, line.substr(i, j - i), 0});
            i = j;
        } else if (c != '\0' && std::strchr(",[]+-:()*", c)) {
            out.push_back({TokKind::punct, std::string(1, c), 0});
            ++i;
        } else {
            const unsigned char byte = static_cast<unsigned char>(c);
            error = byte < 32 || byte > 126
                        ? "unexpected character (byte " + std::to_string(byte) + ")"
                        : "unexpected character '" + std::string(1, c) + "'";
            return false;
        }
    }
    return true;
}

}  // namespace dosbuild
