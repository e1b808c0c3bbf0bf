// One line of TASM text cut into its label, its operation and its operands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lexer.h"
#include "small_list.h"

namespace dosbuild {

// Room for the operand tokens of many statements, in blocks that never
// move, so that the statements of a file keep their tokens in one place
// instead of a list each. It cannot be copied: its statements point into it.
class TokenStore {
public:
    TokenStore() = default;
    TokenStore(const TokenStore &) = delete;
    TokenStore &operator=(const TokenStore &) = delete;
    TokenStore(TokenStore &&) = default;
    TokenStore &operator=(TokenStore &&) = default;

    // Moves toks[begin, end) here; returns the first of them, which stays
    // where it is while the store lives.
    const Token *take(std::vector<Token> &toks, size_t begin, size_t end);

private:
    static constexpr size_t kBlockTokens = 1024;
    std::vector<std::vector<Token>> blocks_;  // each filled within the room it was made with
};

// A statement's operands: their tokens in one run, with the commas between
// them, and where each operand ends. The run is a list of the statement's
// own, or in a TokenStore.
class Operands {
public:
    Operands() = default;
    Operands(const Operands &other) { *this = other; }
    Operands &operator=(const Operands &other);
    Operands(Operands &&) = default;  // a list keeps its place when it moves
    Operands &operator=(Operands &&) = default;

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    TokenSpan operator[](size_t i) const {
        const size_t from = i == 0 ? 0 : end_of(i - 1) + 1;  // after the comma
        return {first_ + from, end_of(i) - from};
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
        first_ = nullptr;
        ends_.clear();
    }
    // Moves toks[begin, end) here as the operands' tokens, commas included:
    // into store when there is one, else into a list of their own.
    void take_tokens(std::vector<Token> &toks, size_t begin, size_t end, TokenStore *store);
    // Adds an operand that ends before the token at end (counted from the
    // first token taken).
    void add_end(size_t end) { ends_.push_back(end); }

private:
    size_t end_of(size_t i) const { return ends_[i]; }

    std::vector<Token> tokens_;     // the tokens, unless a store holds them
    const Token *first_ = nullptr;  // the first token, here or in the store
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
// room from one line to the next, and keeping the operands' tokens in
// store, which must live as long as the statement is used.
bool parse_statement(const std::string &text, int line, Statement &out, std::vector<Token> &toks,
                     TokenStore &store, std::string &error);

}  // namespace dosbuild
