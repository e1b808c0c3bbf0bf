#include "statement.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "word_key.h"

namespace dosbuild {

const Token *TokenStore::take(std::vector<Token> &toks, size_t begin, size_t end) {
    const size_t count = end - begin;
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < count) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(count, kBlockTokens));
    }
    std::vector<Token> &block = blocks_.back();
    const size_t at = block.size();
    block.insert(block.end(), std::make_move_iterator(toks.begin() + static_cast<long>(begin)),
                 std::make_move_iterator(toks.begin() + static_cast<long>(end)));
    return block.data() + at;
}

Operands &Operands::operator=(const Operands &other) {
    if (this == &other) return *this;
    tokens_ = other.tokens_;
    // A list of its own is copied with it; a run in a store is shared.
    first_ = other.first_ == other.tokens_.data() ? tokens_.data() : other.first_;
    ends_ = other.ends_;
    return *this;
}

void Operands::take_tokens(std::vector<Token> &toks, size_t begin, size_t end, TokenStore *store) {
    if (store) {
        tokens_.clear();
        first_ = store->take(toks, begin, end);
        return;
    }
    const auto first = toks.begin() + static_cast<long>(begin);
    const auto last = toks.begin() + static_cast<long>(end);
    tokens_.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    first_ = tokens_.data();
}

void Statement::clear() {
    line = 0;
    label.clear();
    op.clear();
    prefix.clear();
    endp_name.clear();
    args.clear();
    verbatim = false;
    bytes.clear();
}

namespace {

bool starts_with(const std::string &s, std::string_view p) {
    return s.compare(0, p.size(), p.data(), p.size()) == 0;
}

bool ends_with(const std::string &s, std::string_view p) {
    return s.size() >= p.size() &&
           s.compare(s.size() - p.size(), p.size(), p.data(), p.size()) == 0;
}

// "nN: db 'NAME'", the name line of a dictionary header.
bool header_name_line(const std::string &text, Statement &out) {
    size_t i = 1;
    if (text.empty() || text[0] != 'n') return false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == 1 || text.compare(i, 6, ": db '") != 0) return false;
    size_t open = i + 6;
    if (text.size() < open + 1 || text.back() != '\'') return false;
    out.label = text.substr(0, i);
    out.op = "db";
    out.verbatim = true;
    out.bytes.assign(text.begin() + static_cast<long>(open), text.end() - 1);
    return true;
}

// ' db "TEXT",0', the line of an ascii directive.
bool ascii_line(const std::string &text, Statement &out) {
    constexpr std::string_view head = " db \"", tail = "\",0";
    // Most lines differ in their second byte, which is tested before the
    // texts are compared.
    if (text.size() < head.size() + tail.size() || text[1] != head[1] || !starts_with(text, head) ||
        !ends_with(text, tail))
        return false;
    out.op = "db";
    out.verbatim = true;
    out.bytes.assign(text.begin() + static_cast<long>(head.size()),
                     text.end() - static_cast<long>(tail.size()));
    out.bytes.push_back(0);
    return true;
}

// Cuts toks[from, end) into out.args at the commas outside [ ] and ( ).
bool split_args(std::vector<Token> &toks, size_t from, Statement &out, TokenStore *store,
                std::string &error) {
    int depth = 0;
    size_t start = from;
    for (size_t i = from; i < toks.size(); ++i) {
        const Token &t = toks[i];
        if (t.kind != TokKind::punct) continue;
        switch (t.text[0]) {  // a punctuation token is one character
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
                if (i == start) {
                    error = "empty operand";
                    return false;
                }
                out.args.add_end(i - from);
                start = i + 1;
                break;
            default: break;
        }
    }
    if (depth != 0) {
        error = "unbalanced brackets";
        return false;
    }
    if (start < toks.size())
        out.args.add_end(toks.size() - from);
    else if (!out.args.empty()) {
        error = "empty operand";
        return false;
    }
    if (!out.args.empty()) out.args.take_tokens(toks, from, toks.size(), store);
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

bool is_rep_prefix(const std::string &w) {
    switch (word_key(w)) {
        case word_key("rep"):
        case word_key("repe"):
        case word_key("repz"):
        case word_key("repne"):
        case word_key("repnz"): return true;
        default: return false;
    }
}

// parse_statement, with the operands' tokens in store, or in a list of the
// statement's own when there is none.
bool parse_into(const std::string &text, int line, Statement &out, std::vector<Token> &toks,
                TokenStore *store, std::string &error) {
    out.clear();
    out.line = line;
    if (header_name_line(text, out) || ascii_line(text, out)) return true;
    if (!tokenize(text, toks, error)) return false;
    size_t i = 0;
    if (toks.size() >= 2 && toks[0].kind == TokKind::ident && is_punct(toks[1], ':')) {
        out.label = toks[0].text;
        i = 2;
    }
    if (i >= toks.size()) return true;
    if (toks[i].kind != TokKind::ident) {
        error =
            "a line starts with a label, an instruction or a directive, not '" + toks[i].text + "'";
        return false;
    }
    if (i + 1 < toks.size() && is_name_directive(toks[i + 1])) {
        if (!out.label.empty()) {
            error = "two labels on one line";
            return false;
        }
        assign_lower(out.op, toks[i + 1].text);
        if (out.op == std::string_view("endp"))
            out.endp_name = toks[i].text;
        else
            out.label = toks[i].text;
        return split_args(toks, i + 2, out, store, error);
    }
    assign_lower(out.op, toks[i].text);
    ++i;
    if (is_rep_prefix(out.op)) {
        if (i >= toks.size() || toks[i].kind != TokKind::ident) {
            error = out.op + " needs a string instruction after it";
            return false;
        }
        out.prefix = out.op;
        assign_lower(out.op, toks[i].text);
        ++i;
    }
    return split_args(toks, i, out, store, error);
}

}  // namespace

bool parse_statement(const std::string &text, int line, Statement &out, std::string &error) {
    std::vector<Token> toks;
    return parse_into(text, line, out, toks, nullptr, error);
}

bool parse_statement(const std::string &text, int line, Statement &out, std::vector<Token> &toks,
                     TokenStore &store, std::string &error) {
    return parse_into(text, line, out, toks, &store, error);
}

}  // namespace dosbuild
