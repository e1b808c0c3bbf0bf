// Splits one line of TASM text into tokens.
#pragma once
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

// Tokenizes the line up to its comment (";" outside a string). Identifiers may
// start with a dot (".model", ".data?"). Numbers follow TASM: a trailing h means
// hexadecimal, b binary, o or q octal, d or nothing decimal. Strings take a
// doubled quote as one quote. Returns false and sets error on a malformed line.
bool tokenize(const std::string &line, std::vector<Token> &out, std::string &error);

std::string lower(const std::string &text);

bool is_punct(const Token &t, char c);
bool is_word(const Token &t, const char *lowered);

}  // namespace dosbuild
