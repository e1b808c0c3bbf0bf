// One line of TASM text cut into its label, its operation and its operands.
#pragma once
#include <cstdint>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer.h"
#include "small_list.h"

namespace dosbuild {

// Room for the tokens of many statements, in blocks that never move, so
// that the statements of a file keep their tokens in one place instead of a
// list each, and the texts the tokens point into. A line is tokenized in
// place at the store's free room, and its tokens stay there when its
// statement keeps them. It cannot be copied: its statements point into it.
class TokenStore {
public:
    TokenStore() = default;
    TokenStore(const TokenStore &) = delete;
    TokenStore &operator=(const TokenStore &) = delete;
    TokenStore(TokenStore &&other) noexcept { *this = std::move(other); }
    TokenStore &operator=(TokenStore &&other) noexcept;

    // Room for count tokens (one at least) at the store's free place, which
    // stays where it is while the store lives; valid until the next call.
    Token *room(size_t count);
    // The first count tokens written at the last room stay there.
    void keep(size_t count) {
        free_ += count;
        left_ -= count;
    }
    // The room of the next block made, for a text of that many bytes, which
    // holds no more tokens than bytes (a smaller text, a smaller block).
    void expect(size_t bytes) { next_block_ = bytes + 1 < kBlockTokens ? bytes + 1 : kBlockTokens; }
    // The texts its tokens point into.
    TokenTexts &texts() { return texts_; }

private:
    static constexpr size_t kBlockTokens = 1024;
    // A block's tokens are written in place as they are read, into room
    // that no constructor went over first.
    struct FreeRoom {
        void operator()(Token *tokens) const { ::operator delete(tokens); }
    };
    std::vector<std::unique_ptr<Token, FreeRoom>> blocks_;
    Token *free_ = nullptr;  // the last block's first free place
    size_t left_ = 0;        // free places in the last block
    size_t next_block_ = kBlockTokens;
    TokenTexts texts_;
};

// A statement's operands: their tokens in one run, with the commas between
// them, and where each operand ends. The run is in a TokenStore: a file's,
// or one the operands share with their copies.
class Operands {
public:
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
        owner_.reset();
        first_ = nullptr;
        ends_.clear();
    }
    // The operands' tokens, commas included, from first on: kept in a store.
    void set_first(const Token *first) { first_ = first; }
    // The store the operands' tokens and texts are in, kept alive with them
    // (a statement parsed on its own has one of its own).
    void share_store(std::shared_ptr<const TokenStore> store) { owner_ = std::move(store); }
    // Adds an operand that ends before the token at end (counted from the
    // first token taken).
    void add_end(size_t end) { ends_.push_back(end); }

private:
    size_t end_of(size_t i) const { return ends_[i]; }

    std::shared_ptr<const TokenStore> owner_;  // null when a file's store holds the tokens
    const Token *first_ = nullptr;             // the first token, in the store
    SmallList<size_t, 4> ends_;
};

struct Statement {
    int line = 0;
    std::string label;           // the name this line defines ("x:", "x proc", "x db", "x equ")
    std::string op;              // lower-case mnemonic or directive; empty for a bare label line
    uint64_t op_key = 0;         // the word_key of op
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

// The same for a line followed by a NUL (text.data()[text.size()]),
// tokenized in store, which keeps the operands' tokens and must live as long
// as the statement is used, as must the line.
bool parse_statement(std::string_view text, int line, Statement &out, TokenStore &store,
                     std::string &error);

}  // namespace dosbuild
