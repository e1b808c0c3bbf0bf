// Splits one line of TASM text into tokens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dosbuild {

enum class TokKind : uint8_t { ident, number, string, punct };

// A token's text is a view into the line it was read from, or, for a string
// whose doubled quotes stand for one, into a TokenTexts: either must outlive
// the token.
struct Token {
    TokKind kind;
    uint32_t value = 0;     // numbers only
    std::string_view text;  // identifier as written, string contents, or the punctuation
};

// Texts that tokens point into, kept in place while this lives (moving it
// keeps them where they are): copies of lines, and the contents of strings
// that differ from what the line holds.
class TokenTexts {
public:
    // A copy of the text with a NUL behind it, where tokenize wants one.
    char *keep_copy(std::string_view text);

private:
    std::vector<std::unique_ptr<char[]>> texts_;
};

// A run of tokens held elsewhere (a line's operand, a part of one): a view
// that is cheap to pass, valid while its holder is unchanged.
class TokenSpan {
public:
    TokenSpan() = default;
    TokenSpan(const Token *first, size_t count) : first_(first), count_(count) {}
    TokenSpan(const std::vector<Token> &toks) : first_(toks.data()), count_(toks.size()) {}

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Token &operator[](size_t i) const { return first_[i]; }
    const Token &back() const { return first_[count_ - 1]; }
    const Token *begin() const { return first_; }
    const Token *end() const { return first_ + count_; }
    // The tokens [from, to) of this run.
    TokenSpan part(size_t from, size_t to) const { return {first_ + from, to - from}; }

private:
    const Token *first_ = nullptr;
    size_t count_ = 0;
};

// Tokenizes the line up to its comment (";" outside a string). Identifiers may
// start with a dot (".model", ".data?"). Numbers follow TASM: a trailing h means
// hexadecimal, b binary, o or q octal, d or nothing decimal. Strings take a
// doubled quote as one quote; such a string's contents go into texts. Returns
// false and sets error on a malformed line. The tokens point into line and
// texts.
bool tokenize(const std::string &line, std::vector<Token> &out, TokenTexts &texts,
              std::string &error);
// The same for a line that must be followed by a NUL (line.data()[line.size()]),
// where its scans stop, into out, which has room for line.size() tokens (a
// token takes a byte of the line at least); count is how many it holds.
bool tokenize_before_nul(std::string_view line, Token *out, size_t &count, TokenTexts &texts,
                         std::string &error);

std::string lower(std::string_view text);
// The same, into out, which keeps its room.
void assign_lower(std::string &out, std::string_view text);
// The same for size bytes from text into to, which may be text itself.
void copy_lowered(char *to, const char *text, size_t size);

bool is_punct(const Token &t, char c);
bool is_word(const Token &t, const char *lowered);

// The word_key of an identifier in lower case; 0 for another kind of token
// and for a name too long for a key.
uint64_t lowered_key(const Token &t);
// The word_key of the text in lower case; 0 for a text too long for a key.
uint64_t lowered_key(std::string_view text);

}  // namespace dosbuild
