// One line of TASM text cut into its label, its operation and its operands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lexer.h"
#include "small_list.h"

namespace dosbuild {

// A statement's operands: their tokens in one list, with the commas between
// them, and where each operand ends.
class Operands {
public:
    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    TokenSpan operator[](size_t i) const {
        const size_t from = i == 0 ? 0 : end_of(i - 1) + 1;  // after the comma
        return {tokens_.data() + from, end_of(i) - from};
    }

    class const_iterator {
    public:
        const_iterator(const Operands &ops, size_t i) : ops_(&ops), i_(i) {}
        TokenSpan operator*() const { return (*ops_)[i_]; }
        const_iterator &operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return i_ != other.i_; }

    private:
        const Operands *ops_;
        size_t i_;
    };
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, ends_.size()}; }

    void clear() {
        tokens_.clear();
        ends_.clear();
    }
    // Moves toks[begin, end) here as the operands' tokens, commas included.
    void take_tokens(std::vector<Token> &toks, size_t begin, size_t end);
    // Adds an operand that ends before the token at end (counted from the
    // first token taken).
    void add_end(size_t end) { ends_.push_back(end); }

private:
    size_t end_of(size_t i) const { return ends_[i]; }

    std::vector<Token> tokens_;
    SmallList<size_t, 4> ends_;
};

struct Statement {
    int line = 0;
    std::string label;           // the name this line defines ("x:", "x proc", "x db", "x equ")
    std::string op;              // lower-case mnemonic or directive; empty for a bare label line
    std::string prefix;          // rep, repe, repz, repne or repnz before a string instruction
    std::string endp_name;       // the name before "endp"
    Operands args;               // operands, split at commas outside [ ] and ( )
    bool verbatim = false;       // a string line of qel's, bytes taken as written
    std::vector<uint8_t> bytes;  // its bytes

    // Back to a statement as made, keeping the room its parts have.
    void clear();
};

// Parses one line (its line end removed). Two shapes that qel writes are read
// verbatim, so that the program holds exactly the bytes the toolchain has:
// a header name "nN: db 'NAME'" and an ascii text ' db "TEXT",0'; the name or
// text is everything between the outer quotes, quotes included.
bool parse_statement(const std::string &text, int line, Statement &out, std::string &error);

// The same, tokenizing into toks, a buffer of the caller's that keeps its
// room from one line to the next.
bool parse_statement(const std::string &text, int line, Statement &out, std::vector<Token> &toks,
                     std::string &error);

}  // namespace dosbuild
