// One source file read and parsed: its statements by segment and its symbols.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "diag.h"
#include "statement.h"

namespace dosbuild {

enum class Segment { none, code, data, udata };

struct Placed {
    Statement st;
    Segment seg;
};

enum class SymKind { label, constant };

struct Symbol {
    SymKind kind = SymKind::label;
    int line = 0;
    uint32_t value = 0;  // constants only
};

struct Module {
    std::string path;                // as named on the command line, for messages
    int index = 0;                   // 1 for the first file; gives its symbols their link prefix
    std::vector<Placed> statements;  // everything that lays down bytes or a label
    TokenStore tokens;               // their operands' tokens
    std::unordered_map<std::string, Symbol> symbols;
    std::map<std::string, int> externs;  // name -> line of its extrn
    std::map<std::string, int> publics;  // name -> line of its public
    uint32_t stack_top = 0;              // from ".stack", 0 when the file has none
    int stack_line = 0;
    std::string entry;  // the label named by "end", if any
    int entry_line = 0;

    // True when this file defines the name as a label, not as a constant.
    bool has_label(const std::string &name) const {
        auto found = symbols.find(name);
        return found != symbols.end() && found->second.kind == SymKind::label;
    }
};

// Parses every line of a file's text (path names it in messages), checking
// its structure: segments, proc and endp pairs, names defined once, extrn,
// public, equ and end. Instructions and data are checked when they are
// translated. Each line loses its line end (LF, or CR LF).
void load_module(const std::string &path, const std::string &text, int index, Module &m,
                 Diagnostics &diag);

}  // namespace dosbuild
