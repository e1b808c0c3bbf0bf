// Address and constant expressions: a sum of numbers and symbols.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.h"
#include "small_list.h"

namespace dosbuild {

struct Term {
    bool negative = false;
    bool symbol = false;  // a name, else a number
    bool offset = false;  // written as "offset name"
    std::string name;
    uint32_t value = 0;
};

struct Expr {
    SmallList<Term, 2> terms;  // most expressions have one or two
    bool has_symbol() const;
};

// Parses toks[begin, end) as [+|-] term {(+|-) term}, where a term is a number,
// a one- or two-character string, a name or "offset name".
bool parse_expr(TokenSpan toks, size_t begin, size_t end, Expr &out, std::string &error);

// True when the name, in any case, cannot be a symbol: a register, a size or
// an operator.
bool is_reserved_name(std::string_view name);

}  // namespace dosbuild
