#include "lexer.h"

#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "diag.h"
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

// The bytes of some classes as a set of 128 bits (every class is below
// 80h), for the scans over a token's bytes: a byte is tested by shifts
// alone, without a table or a branch, so a scan makes one test a byte.
struct ByteClasses {
    uint64_t low = 0, high = 0;  // the bytes 0-3Fh and 40h-7Fh
};

constexpr ByteClasses bytes_of(uint8_t classes) {
    ByteClasses set;
    for (int c = 0; c < 128; ++c)
        if (kClasses[static_cast<size_t>(c)] & classes)
            (c < 64 ? set.low : set.high) |= uint64_t{1} << (c & 63);
    return set;
}

constexpr ByteClasses kNameBytes = bytes_of(kLetter | kNameSign | kDigit);
constexpr ByteClasses kNumberBytes = bytes_of(kLetter | kDigit);
constexpr ByteClasses kBlankBytes{uint64_t{1} << ' ' | uint64_t{1} << '\t', 0};

// 1 when the byte is in the set, else 0.
uint64_t holds(const ByteClasses &set, char c) {
    const uint64_t byte = static_cast<unsigned char>(c);
    const uint64_t high_half = 0 - ((byte >> 6) & 1);  // all ones from 40h on
    const uint64_t word = set.low ^ ((set.low ^ set.high) & high_half);
    return (word >> (byte & 63)) & 1 & ~(byte >> 7);
}

// The first byte from p on that is not in the set (the NUL behind a line is in none).
const char *skip(const ByteClasses &set, const char *p) {
    while (holds(set, *p)) ++p;
    return p;
}

// Eight bytes in lower case at once: each byte from 'A' to 'Z' gets 20h
// added, every other byte stays (the sums of a byte's low seven bits stay
// within the byte).
uint64_t lowered_bytes(uint64_t bytes) {
    constexpr uint64_t kEach = 0x0101010101010101ull;
    const uint64_t low_bits = bytes & (0x7F * kEach);
    const uint64_t from_a = low_bits + (0x80 - 'A') * kEach;      // top bit: at least 'A'
    const uint64_t past_z = low_bits + (0x80 - 'Z' - 1) * kEach;  // top bit: beyond 'Z'
    const uint64_t capitals = from_a & ~past_z & ~bytes & (0x80 * kEach);
    return bytes | capitals >> 2;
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

char *TokenTexts::keep_copy(std::string_view text) {
    // Not zeroed: every byte is written, the NUL behind the text too.
    texts_.emplace_back(new char[text.size() + 1]);
    char *copy = texts_.back().get();
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

std::string lower(std::string_view text) {
    std::string out;
    assign_lower(out, text);
    return out;
}

// Copied as written, then lowered in place.
void assign_lower(std::string &out, std::string_view text) {
    out.assign(text.data(), text.size());
    copy_lowered(&out[0], out.data(), out.size());
}

void copy_lowered(char *to, const char *text, size_t size) {
    uint64_t bytes = 0;
    for (; size >= sizeof bytes; size -= sizeof bytes, text += sizeof bytes, to += sizeof bytes) {
        std::memcpy(&bytes, text, sizeof bytes);
        bytes = lowered_bytes(bytes);
        std::memcpy(to, &bytes, sizeof bytes);
    }
    if (size == 0) return;
    bytes = 0;
    std::memcpy(&bytes, text, size);
    bytes = lowered_bytes(bytes);
    std::memcpy(to, &bytes, size);
}

// A punctuation token is one character (an empty text would hold NUL).
bool is_punct(const Token &t, char c) { return t.kind == TokKind::punct && t.text[0] == c; }

// A word of another length is refused before its letters are compared.
bool is_word(const Token &t, const char *lowered) {
    const size_t size = std::strlen(lowered);
    if (t.kind != TokKind::ident || t.text.size() != size) return false;
    if (size <= kLongestKeyedWord) return lowered_key(t.text) == word_key({lowered, size});
    for (size_t i = 0; i < t.text.size(); ++i)
        if (ascii_lower(t.text[i]) != lowered[i]) return false;
    return true;
}

uint64_t lowered_key(const Token &t) { return t.kind == TokKind::ident ? lowered_key(t.text) : 0; }

// The key's top byte, the length, is no capital, so the whole key is lowered
// as its bytes are.
uint64_t lowered_key(std::string_view text) { return lowered_bytes(word_key(text)); }

namespace {

bool ident_start(char c) {
    return (kClasses[static_cast<unsigned char>(c)] & (kLetter | kNameSign)) != 0;
}

// Each byte's value as a digit, 99 for a byte that is none.
constexpr std::array<uint8_t, 256> make_digit_values() {
    std::array<uint8_t, 256> values{};
    for (uint8_t &v : values) v = 99;
    for (int c = '0'; c <= '9'; ++c) values[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        values[static_cast<size_t>(c)] = values[static_cast<size_t>(c - 'a' + 'A')] =
            static_cast<uint8_t>(c - 'a' + 10);
    return values;
}

constexpr std::array<uint8_t, 256> kDigitValues = make_digit_values();

// The most digits beyond leading zeros that a value of 32 bits has in the base.
unsigned longest_digits(unsigned base) {
    switch (base) {
        case 2: return 32;
        case 8: return 11;
        case 10: return 10;
        default: return 8;
    }
}

// Reads the digits of a number in the given base; false on a bad digit or a
// value beyond 32 bits. Past the leading zeros a value of 32 bits has few
// digits, so more are refused, and fewer add up within 64 bits: the value
// is tested once, at the end, and each digit by its value alone.
bool read_digits(std::string_view digits, unsigned base, uint32_t &value) {
    if (digits.empty()) return false;
    const char *p = digits.data();
    const char *const end = p + digits.size();
    while (p != end && *p == '0') ++p;
    if (static_cast<size_t>(end - p) > longest_digits(base)) return false;
    uint64_t v = 0, bad = 0;
    for (; p != end; ++p) {
        const uint64_t d = kDigitValues[static_cast<unsigned char>(*p)];
        bad |= (base - 1 - d) >> 63;  // d beyond the base: the difference wraps
        v = v * base + d;
    }
    if (bad || v > 0xFFFFFFFFull) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool parse_number(std::string_view word, uint32_t &value) {
    char last = ascii_lower(word.back());
    std::string_view body = word.substr(0, word.size() - 1);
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

// Reads the string that opens at line[i] up to its closing quote, a doubled
// quote standing for one; i moves past it. The contents are a view into the
// line, or into texts when a doubled quote makes them differ from it. False
// when it is not closed. line[n] is the NUL behind the line.
bool read_string(const char *line, size_t n, size_t &i, TokenTexts &texts, std::string_view &text) {
    const std::string_view rest(line, n);
    const char quote = line[i];
    const size_t open = i + 1;
    size_t at = rest.find(quote, open);
    if (at == std::string_view::npos) return false;
    if (line[at + 1] != quote) {  // the common case: no doubled quote
        text = rest.substr(open, at - open);
        i = at + 1;
        return true;
    }
    std::string contents;
    size_t from = open;
    for (;;) {
        contents.append(line + from, at - from);
        if (line[at + 1] != quote) {
            i = at + 1;
            text = std::string_view(texts.keep_copy(contents), contents.size());
            return true;
        }
        contents += quote;
        from = at + 2;
        at = rest.find(quote, from);
        if (at == std::string_view::npos) return false;
    }
}

bool unexpected(char c, std::string &error) {
    const unsigned char byte = static_cast<unsigned char>(c);
    error = byte < 32 || byte > 126 ? "unexpected character (byte " + std::to_string(byte) + ")"
                                    : joined({"unexpected character '", {&c, 1}, "'"});
    return false;
}

// Writes a token at the place, which is the next free one of the caller's
// room, and returns the place after it.
Token *put(Token *at, TokKind kind, std::string_view text, uint32_t value = 0) {
    new (at) Token{kind, value, text};
    return at + 1;
}

}  // namespace

bool tokenize(const std::string &line, std::vector<Token> &out, TokenTexts &texts,
              std::string &error) {
    out.resize(line.size());
    size_t count = 0;
    const bool done = tokenize_before_nul(line, out.data(), count, texts, error);
    out.resize(count);
    return done;
}

bool tokenize_before_nul(std::string_view line_view, Token *out, size_t &count, TokenTexts &texts,
                         std::string &error) {
    Token *const first = out;
    count = 0;
    const size_t n = line_view.size();
    const char *const line = line_view.data();
    const char *const line_end = line + n;
    // The scans below stop at the NUL behind the line's last byte, which is
    // of no class, as at any other byte that ends a token; the loop ends
    // there too, and only a NUL is tested for being that one. Every token
    // takes one byte of the line at least, so the room holds them all. The
    // place in the line is a pointer that moves, not an index added to it
    // at every byte.
    for (const char *at = line;;) {
        const char c = *at;
        switch (kStarts[static_cast<unsigned char>(c)]) {
            case kBlank: at = skip(kBlankBytes, at + 1); break;
            case kComment: count = static_cast<size_t>(out - first); return true;
            case kQuote: {
                std::string_view contents;
                size_t i = static_cast<size_t>(at - line);
                if (!read_string(line, n, i, texts, contents)) {
                    error = "string without its closing quote";
                    return false;
                }
                out = put(out, TokKind::string, contents);
                at = line + i;
                break;
            }
            case kNumber: {
                const char *const end = skip(kNumberBytes, at + 1);
                const std::string_view text(at, static_cast<size_t>(end - at));
                uint32_t value = 0;
                if (!parse_number(text, value)) {
                    error = "bad number '" + std::string(text) + "'";
                    return false;
                }
                out = put(out, TokKind::number, text, value);
                at = end;
                break;
            }
            case kDot:
                if (!ident_start(at[1])) return unexpected(c, error);
                [[fallthrough]];
            case kName: {
                const char *const end = skip(kNameBytes, at + 1);
                out = put(out, TokKind::ident, std::string_view(at, static_cast<size_t>(end - at)));
                at = end;
                break;
            }
            case kMark:
                out = put(out, TokKind::punct, std::string_view(at, 1));
                ++at;
                break;
            default:
                if (at == line_end) {
                    count = static_cast<size_t>(out - first);
                    return true;
                }
                return unexpected(c, error);
        }
    }
}

}  // namespace dosbuild
