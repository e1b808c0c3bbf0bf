// One instruction operand: a register, an immediate or a memory reference.
#pragma once
#include <string>
#include <vector>

#include "expr.h"
#include "registers.h"

namespace dosbuild {

enum class OpKind { reg, imm, mem };

struct Operand {
    OpKind kind = OpKind::imm;
    RegClass reg_class = RegClass::none;  // registers only
    std::string reg;                      // lower-case register name
    int size = 0;                         // 1 byte, 2 word, 0 not given (mem and imm)
    std::string base, index;              // mem: bx or bp, si or di, each optional
    Expr expr;                            // imm: the value; mem: the displacement
    bool short_jump = false;              // "short label"

    // Back to an operand as made, keeping the room its parts have.
    void clear();
};

// Parses one comma-free operand. Memory forms: "[si]", "[si+0Ah]", "[word ptr sdx]",
// "[byte ptr si+4]", "word ptr [bx]", "[bx+si+2]", "[label]".
bool parse_operand(TokenSpan toks, Operand &out, std::string &error);

// The operand's width in bytes from its register or its ptr, 0 if unknown.
int operand_size(const Operand &op);

}  // namespace dosbuild
