// Evaluating expressions against the symbols, and writing them as NASM text.
#pragma once
#include <cstdint>
#include <string>

#include "expr.h"
#include "translate.h"

namespace dosbuild {

// How a name may be used: in a value place (an immediate) an address must be
// written "offset name"; in an address place (brackets, jump targets, data,
// lea) the bare name stands for its address.
enum class Use { value, address };

struct Value {
    bool constant = true;
    uint32_t number = 0;  // the constant part
    std::string text;     // NASM text of the whole expression
};

bool evaluate(const Expr &e, Use use, const Resolver &resolve, Value &v, std::string &error);

// True when the constant fits a byte (size 1) or a word (size 2), read as
// unsigned or as a sign-extended 32-bit value: 0FFFFFFFFh is the word 0FFFFh.
bool fits(uint32_t value, int size);

// The byte (size 1) or the word (size 2) that a fitting constant is laid down as.
uint32_t low_part(uint32_t value, int size);

std::string hex(uint32_t value);

// Appends the value in decimal, as std::to_string writes it, with one test a
// digit: a line number for every statement of the NASM text.
void append_decimal(std::string &text, uint32_t value);

}  // namespace dosbuild
