// The 8086 instructions that dosbuild accepts, each with the operand forms it takes.
#pragma once
#include <cstdint>
#include <string>

namespace dosbuild {

enum class Form {
    none,    // no operands: cld, cbw, ...
    string,  // no operands, and may follow rep, repe or repne: movsb, stosw, ...
    alu,     // r/m,reg  reg,r/m  r/m,imm: add, cmp, test, ...
    mov,     // as alu, and moves to and from segment registers
    unary,   // r/m: inc, neg, mul, ...
    shift,   // r/m,1  r/m,cl
    push,    // reg16, segment register, word in memory
    pop,     // the same, but not cs
    lea,     // reg16,memory; a label alone becomes a move of its offset
    jshort,  // label, always a short jump: the conditional jumps
    loop,    // label, short by its nature: loop, loope, loopne, jcxz
    jmp,     // label, reg16, word in memory
    call,    // label, reg16, word in memory
    intr,    // a number from 0 to 0FFh
    ret,     // nothing, or a number of bytes to release
    xchg,    // reg,r/m  r/m,reg
};

struct InstructionRow {
    const char *tasm;  // the mnemonic in TASM text, lower case
    Form form;
    const char *nasm;  // the same instruction in NASM text
};

// The row of a lower-case mnemonic, or null when dosbuild does not know it.
const InstructionRow *find_instruction(const std::string &lowered);
// The same for the word_key of the mnemonic.
const InstructionRow *find_instruction(uint64_t key);

}  // namespace dosbuild
