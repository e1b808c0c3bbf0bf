#include "expr.h"

#include <utility>

#include "registers.h"
#include "word_key.h"

namespace dosbuild {

bool Expr::has_symbol() const {
    for (const Term &t : terms)
        if (t.symbol) return true;
    return false;
}

constexpr uint64_t kOffset = word_key("offset");

namespace {

// True when the word of the key cannot be a symbol.
bool is_reserved_key(uint64_t key) {
    switch (key) {
        case word_key("byte"):
        case word_key("word"):
        case word_key("ptr"):
        case word_key("offset"):
        case word_key("dup"):
        case word_key("short"):
        case word_key("near"):
        case word_key("far"):
        case word_key("?"): return true;
        default: break;
    }
    // Every register's name has two letters.
    if (key >> 56 != 2) return false;
    const char pair[2] = {static_cast<char>(key >> 48), static_cast<char>(key >> 40)};
    return register_class(std::string_view(pair, 2)) != RegClass::none;
}

}  // namespace

// A name too long for a key is longer than every reserved word.
bool is_reserved_name(std::string_view name) { return is_reserved_key(lowered_key(name)); }

namespace {

bool parse_term(TokenSpan toks, size_t &i, size_t end, Term &term, std::string &error) {
    const Token &t = toks[i];
    if (t.kind == TokKind::number) {
        term.value = t.value;
        ++i;
        return true;
    }
    if (t.kind == TokKind::string) {
        if (t.text.empty() || t.text.size() > 2) {
            error = "a string of " + std::to_string(t.text.size()) + " characters is not a number";
            return false;
        }
        for (char c : t.text) term.value = (term.value << 8) | static_cast<unsigned char>(c);
        ++i;
        return true;
    }
    if (t.kind == TokKind::ident) {
        if (lowered_key(t) == kOffset) {
            if (i + 1 >= end || toks[i + 1].kind != TokKind::ident ||
                is_reserved_name(toks[i + 1].text)) {
                error = "offset needs a name after it";
                return false;
            }
            term.offset = true;
            ++i;
        }
        if (is_reserved_name(toks[i].text)) {
            error = "'" + std::string(toks[i].text) + "' cannot stand in an expression";
            return false;
        }
        term.symbol = true;
        term.name = toks[i].text;
        ++i;
        return true;
    }
    error = "'" + std::string(t.text) + "' cannot stand in an expression";
    return false;
}

}  // namespace

bool parse_expr(TokenSpan toks, size_t begin, size_t end, Expr &out, std::string &error) {
    out.terms.clear();
    size_t i = begin;
    if (i >= end) {
        error = "missing operand";
        return false;
    }
    while (i < end) {
        Term term;
        if (is_punct(toks[i], '+') || is_punct(toks[i], '-')) {
            term.negative = is_punct(toks[i], '-');
            ++i;
        } else if (!out.terms.empty()) {
            error = "'" + std::string(toks[i].text) + "' where + or - was expected";
            return false;
        }
        if (i >= end) {
            error = "expression ends after its sign";
            return false;
        }
        if (!parse_term(toks, i, end, term, error)) return false;
        out.terms.push_back(std::move(term));
    }
    return true;
}

}  // namespace dosbuild
