#include "lexer.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "word_key.h"

namespace dosbuild {

namespace {

// What each byte can be in TASM text, from one table: the program runs in
// the C locale, where letters are A-Z and a-z only.
enum CharClass : uint8_t {
    kLetter = 1,      // A-Z, a-z
    kDigit = 2,       // 0-9
    kNameSign = 4,    // _ @ $ ?, which names hold like letters
    kPunctuation = 8  // , [ ] + - : ( ) *
};

constexpr std::array<uint8_t, 256> make_classes() {
    std::array<uint8_t, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = classes[c - 'a' + 'A'] = kLetter;
    for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
    for (char c : {'_', '@', '$', '?'}) classes[static_cast<unsigned char>(c)] = kNameSign;
    for (char c : {',', '[', ']', '+', '-', ':', '(', ')', '*'})
        classes[static_cast<unsigned char>(c)] = kPunctuation;
    return classes;
}

constexpr std::array<uint8_t, 256> kClasses = make_classes();

bool has_class(char c, uint8_t classes) {
    return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

constexpr std::array<char, 256> make_lowered() {
    std::array<char, 256> lowered{};
    for (int c = 0; c < 256; ++c) lowered[static_cast<size_t>(c)] = static_cast<char>(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        lowered[static_cast<size_t>(c)] = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// Every byte in lower case, looked up rather than tested.
constexpr std::array<char, 256> kLowered = make_lowered();

char ascii_lower(char c) { return kLowered[static_cast<unsigned char>(c)]; }

}  // namespace

std::string lower(const std::string &text) {
    std::string out;
    assign_lower(out, text);
    return out;
}

void assign_lower(std::string &out, const std::string &text) {
    out = text;
    for (char &c : out) c = ascii_lower(c);
}

// A punctuation token is one character (an empty text would hold NUL).
bool is_punct(const Token &t, char c) { return t.kind == TokKind::punct && t.text[0] == c; }

// A word of another length is refused before its letters are compared.
bool is_word(const Token &t, const char *lowered) {
    if (t.kind != TokKind::ident || t.text.size() != std::strlen(lowered)) return false;
    for (size_t i = 0; i < t.text.size(); ++i)
        if (ascii_lower(t.text[i]) != lowered[i]) return false;
    return true;
}

uint64_t lowered_key(const Token &t) {
    if (t.kind != TokKind::ident || t.text.size() > kLongestKeyedWord) return 0;
    char lowered[kLongestKeyedWord];
    for (size_t i = 0; i < t.text.size(); ++i) lowered[i] = ascii_lower(t.text[i]);
    return word_key(std::string_view(lowered, t.text.size()));
}

namespace {

bool ident_start(char c) { return has_class(c, kLetter | kNameSign); }

bool ident_char(char c) { return has_class(c, kLetter | kNameSign | kDigit); }

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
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
    char last = ascii_lower(word.back());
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

// What a token that starts at a byte is, from one table, so that the
// tokenizer takes one decision per token instead of a test per kind.
enum Start : uint8_t { kOther, kBlank, kComment, kQuote, kNumber, kName, kDot, kMark };

constexpr std::array<uint8_t, 256> make_starts() {
    std::array<uint8_t, 256> starts{};
    for (int c = 0; c < 256; ++c) {
        const uint8_t cls = kClasses[static_cast<size_t>(c)];
        if (cls & kDigit) starts[static_cast<size_t>(c)] = kNumber;
        if (cls & (kLetter | kNameSign)) starts[static_cast<size_t>(c)] = kName;
        if (cls & kPunctuation) starts[static_cast<size_t>(c)] = kMark;
    }
    starts[' '] = starts['\t'] = kBlank;
    starts[';'] = kComment;
    starts['\''] = starts['"'] = kQuote;
    starts['.'] = kDot;
    return starts;
}

constexpr std::array<uint8_t, 256> kStarts = make_starts();

uint8_t starts(char c) { return kStarts[static_cast<unsigned char>(c)]; }

// Reads the string that opens at line[i] up to its closing quote, a doubled
// quote standing for one; i moves past it. False when it is not closed.
bool read_string(const std::string &line, size_t &i, std::string &text) {
    const char quote = line[i];
    size_t from = i + 1;
    for (;;) {
        const size_t at = line.find(quote, from);
        if (at == std::string::npos) return false;
        text.append(line, from, at - from);
        if (line[at + 1] != quote) {
            i = at + 1;
            return true;
        }
        text += quote;
        from = at + 2;
    }
}

bool unexpected(char c, std::string &error) {
    const unsigned char byte = static_cast<unsigned char>(c);
    error = byte < 32 || byte > 126 ? "unexpected character (byte " + std::to_string(byte) + ")"
                                    : "unexpected character '" + std::string(1, c) + "'";
    return false;
}

// A new last token of the kind, made in its place in the list.
Token &add_token(std::vector<Token> &out, TokKind kind) {
    out.emplace_back();
    out.back().kind = kind;
    return out.back();
}

}  // namespace

bool tokenize(const std::string &line, std::vector<Token> &out, std::string &error) {
    out.clear();
    size_t i = 0;
    const size_t n = line.size();
    const char *const text = line.c_str();
    // The scans below stop at the NUL behind the line's last byte, which is
    // of no class, as at any other byte that ends a token; the loop ends
    // there too, and only a NUL is tested for being that one.
    for (;;) {
        const char c = line[i];
        switch (kStarts[static_cast<unsigned char>(c)]) {
            case kBlank:
                while (starts(line[++i]) == kBlank) {}
                break;
            case kComment: return true;
            case kQuote: {
                std::string contents;
                if (!read_string(line, i, contents)) {
                    error = "string without its closing quote";
                    return false;
                }
                out.push_back({TokKind::string, std::move(contents), 0});
                break;
            }
            case kNumber: {
                size_t j = i + 1;
                while (has_class(line[j], kLetter | kDigit)) ++j;
                Token &t = add_token(out, TokKind::number);
                t.text.assign(text + i, j - i);
                if (!parse_number(t.text, t.value)) {
                    error = "bad number '" + t.text + "'";
                    return false;
                }
                i = j;
                break;
            }
            case kDot:
                if (!ident_start(line[i + 1])) return unexpected(c, error);
                [[fallthrough]];
            case kName: {
                size_t j = i + 1;
                while (ident_char(line[j])) ++j;
                add_token(out, TokKind::ident).text.assign(text + i, j - i);
                i = j;
                break;
            }
            case kMark:
                add_token(out, TokKind::punct).text.assign(1, c);
                ++i;
                break;
            default:
                if (i == n) return true;
                return unexpected(c, error);
        }
    }
}

}  // namespace dosbuild
