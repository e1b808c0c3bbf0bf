// Splits one line of TASM text into tokens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dosbuild {

enum class TokKind { ident, number, string, punct };

struct Token {
    TokKind kind;
    std::string text;    // identifier as written, string contents, or the punctuation
    uint32_t value = 0;  // numbers only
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
// doubled quote as one quote. Returns false and sets error on a malformed line.
bool tokenize(const std::string &line, std::vector<Token> &out, std::string &error);

std::string lower(const std::string &text);
// The same, into out, which keeps its room.
void assign_lower(std::string &out, const std::string &text);

bool is_punct(const Token &t, char c);
bool is_word(const Token &t, const char *lowered);

// The word_key of an identifier in lower case; 0 for another kind of token
// and for a name too long for a key.
uint64_t lowered_key(const Token &t);

}  // namespace dosbuild
