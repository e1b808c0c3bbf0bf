// One line of TASM text cut into its label, its operation and its operands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lexer.h"

namespace dosbuild {

struct Statement {
    int line = 0;
    std::string label;      // the name this line defines ("x:", "x proc", "x db", "x equ")
    std::string op;         // lower-case mnemonic or directive; empty for a bare label line
    std::string prefix;     // rep, repe, repz, repne or repnz before a string instruction
    std::string endp_name;  // the name before "endp"
    std::vector<std::vector<Token>> args;  // operands, split at commas outside [ ] and ( )
    bool verbatim = false;                 // a string line of qel's, bytes taken as written
    std::vector<uint8_t> bytes;            // its bytes
};

// Parses one line (its line end removed). Two shapes that qel writes are read
// verbatim, so that the program holds exactly the bytes the toolchain has:
// a header name "nN: db 'NAME'" and an ascii text ' db "TEXT",0'; the name or
// text is everything between the outer quotes, quotes included.
bool parse_statement(const std::string &text, int line, Statement &out, std::string &error);

}  // namespace dosbuild
