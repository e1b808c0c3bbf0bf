/*
 * Cuts one line into a Statement. Two fixed string shapes are tried first on the raw text and fill
 * bytes directly. Another line is tokenized into the store's free room, gives up its label, name
 * directive or rep prefix from the front, and leaves the rest to split_args. Operands point into
 * that room, so the tokens are kept only when there are operands; otherwise the next line is
 * tokenized over them. After a false return, out may be partly filled.
 */
#include "statement.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "diag.h"
#include "word_key.h"

namespace dosbuild {

// The blocks change owner without moving, so pointers to their tokens stay good. The source is
// left with no free places, so its next room call makes a new block.
TokenStore &TokenStore::operator=(TokenStore &&other) noexcept {
    blocks_ = std::move(other.blocks_);
    texts_ = std::move(other.texts_);
    free_ = other.free_;
    left_ = other.left_;
    next_block_ = other.next_block_;
    other.blocks_.clear();
    other.free_ = nullptr;
    other.left_ = 0;
    return *this;
}

Token *TokenStore::room(size_t count) {
    if (count == 0) count = 1;
    // A run must lie in one block, so the rest of a block too small for it is left unused. A line
    // of 3000 bytes gets a block of 3000 tokens, since max takes the larger number.
    if (count > left_) {
        const size_t tokens = std::max(count, next_block_);
        blocks_.emplace_back(static_cast<Token *>(::operator new(tokens * sizeof(Token))));
        free_ = blocks_.back().get();
        left_ = tokens;
        // The size set by expect serves one block only; later ones have the usual size again.
        next_block_ = kBlockTokens;
    }
    return free_;
}

// parse_statement reuses statements through this, so a field not reset here would carry over from
// the line before. op_key must go back to 0 with op, as translate knows a bare label line by both.
void Statement::clear() {
    line = 0;
    label.clear();
    op.clear();
    op_key = 0;
    prefix.clear();
    endp_name.clear();
    args.clear();
    verbatim = false;
    bytes.clear();
}

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool ends_with(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// "nN: db 'NAME'", the name line of a dictionary header.
bool header_name_line(std::string_view text, Statement &out) {
    size_t i = 1;
    if (text.empty() || text[0] != 'n') return false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // At least one digit must follow the n. For "n12: db 'IT'S'" i is 3 and open is 9, so the
    // label is n12 and the bytes are IT'S, inner quote included.
    if (i == 1 || text.substr(i, 6) != std::string_view(": db '")) return false;
    size_t open = i + 6;
    // The closing quote must be another character than the opening one; without the length test a
    // line ending at its opening quote would give a range that ends before it starts.
    if (text.size() < open + 1 || text.back() != '\'') return false;
    out.label = text.substr(0, i);
    out.op = "db";
    out.op_key = word_key("db");
    out.verbatim = true;
    out.bytes.assign(text.begin() + static_cast<long>(open), text.end() - 1);
    return true;
}

// ' db "TEXT",0', the line of an ascii directive.
bool ascii_line(std::string_view text, Statement &out) {
    constexpr std::string_view head = " db \"", tail = "\",0";
    // Most lines differ in their second byte, which is tested before the
    // texts are compared.
    if (text.size() < head.size() + tail.size() || text[1] != head[1] || !starts_with(text, head) ||
        !ends_with(text, tail))
        return false;
    out.op = "db";
    out.op_key = word_key("db");
    out.verbatim = true;
    out.bytes.assign(text.begin() + static_cast<long>(head.size()),
                     text.end() - static_cast<long>(tail.size()));
    // The bytes stand for the whole directive, so the 0 written after the text is added here; ' db
    // "",0' gives that single byte.
    out.bytes.push_back(0);
    return true;
}

// Cuts toks[from, end) into out.args at the commas outside [ ] and ( ); the
// line's tokens stay in store when there are any.
bool split_args(TokenSpan toks, size_t from, Statement &out, TokenStore &store,
                std::string &error) {
    // Ends are counted from the first operand token. In "mov ax,[bx]" the comma is at 1 and the
    // run ends at 5, so the ends are 1 and 5, and Operands starts the second operand at 2, past
    // the comma.
    int depth = 0;
    const Token *const first = toks.begin() + from;
    const Token *start = first;
    for (const Token *t = first; t != toks.end(); ++t) {
        if (t->kind != TokKind::punct) continue;
        switch (t->text[0]) {  // a punctuation token is one character
            case '[':
            case '(': ++depth; break;
            case ']':
            case ')':
                if (--depth < 0) {
                    error = "unbalanced brackets";
                    return false;
                }
                break;
            case ',':
                if (depth != 0) break;
                if (t == start) {
                    error = "empty operand";
                    return false;
                }
                out.args.add_end(static_cast<size_t>(t - first));
                start = t + 1;
                break;
            default: break;
        }
    }
    if (depth != 0) {
        error = "unbalanced brackets";
        return false;
    }
    // The last operand has no comma after it and is added here. When nothing is left, a line
    // without operands is fine, but one that ended in a comma is not.
    if (start != toks.end())
        out.args.add_end(static_cast<size_t>(toks.end() - first));
    else if (!out.args.empty()) {
        error = "empty operand";
        return false;
    }
    if (!out.args.empty()) {
        // The room began at the line's first token, so the count kept covers the label and the op
        // too, not just the operands.
        store.keep(toks.size());
        out.args.set_first(first);
    }
    return true;
}

bool is_name_directive(const Token &t) {
    switch (lowered_key(t)) {
        case word_key("proc"):
        case word_key("endp"):
        case word_key("db"):
        case word_key("dw"):
        case word_key("equ"): return true;
        default: return false;
    }
}

bool is_rep_prefix(uint64_t key) {
    switch (key) {
        case word_key("rep"):
        case word_key("repe"):
        case word_key("repz"):
        case word_key("repne"):
        case word_key("repnz"): return true;
        default: return false;
    }
}

// The op in lower case, and its key.
void set_op(Statement &out, std::string_view written) {
    assign_lower(out.op, written);
    out.op_key = word_key(out.op);
}

}  // namespace

bool parse_statement(std::string_view text, int line, Statement &out, TokenStore &store,
                     std::string &error) {
    out.clear();
    out.line = line;
    if (header_name_line(text, out) || ascii_line(text, out)) return true;
    // One token per byte is the most a line can give, so the tokenizer cannot run past this room.
    Token *const room = store.room(text.size());
    size_t count = 0;
    if (!tokenize_before_nul(text, room, count, store.texts(), error)) return false;
    const TokenSpan toks(room, count);
    size_t i = 0;
    if (toks.size() >= 2 && toks[0].kind == TokKind::ident && is_punct(toks[1], ':')) {
        out.label = toks[0].text;
        i = 2;
    }
    if (i >= toks.size()) return true;
    if (toks[i].kind != TokKind::ident) {
        error = joined({"a line starts with a label, an instruction or a directive, not '",
                        toks[i].text, "'"});
        return false;
    }
    // The name comes before its directive, as in "buf db 5", so the second word is tested first. A
    // name before endp goes to endp_name, because a label would define that name again.
    if (i + 1 < toks.size() && is_name_directive(toks[i + 1])) {
        if (!out.label.empty()) {
            error = "two labels on one line";
            return false;
        }
        set_op(out, toks[i + 1].text);
        if (out.op_key == word_key("endp"))
            out.endp_name = toks[i].text;
        else
            out.label = toks[i].text;
        return split_args(toks, i + 2, out, store, error);
    }
    set_op(out, toks[i].text);
    ++i;
    if (is_rep_prefix(out.op_key)) {
        if (i >= toks.size() || toks[i].kind != TokKind::ident) {
            error = out.op + " needs a string instruction after it";
            return false;
        }
        out.prefix = out.op;
        set_op(out, toks[i].text);
        ++i;
    }
    return split_args(toks, i, out, store, error);
}

// The line is copied into a store of the statement's own, which its copies
// share.
bool parse_statement(const std::string &text, int line, Statement &out, std::string &error) {
    auto store = std::make_shared<TokenStore>();
    const char *copy = store->texts().keep_copy(text);
    const bool parsed =
        parse_statement(std::string_view(copy, text.size()), line, out, *store, error);
    // The store is handed over after the parse because the parse begins with out.clear(), which
    // drops any owner. Moving the shared pointer leaves the store itself, and so the token
    // pointers, in place.
    out.args.share_store(std::move(store));
    return parsed;
}

}  // namespace dosbuild
