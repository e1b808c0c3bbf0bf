// Turns one checked TASM statement into the NASM lines that encode it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "module.h"

namespace dosbuild {

struct Resolved {
    bool constant = false;  // an equ value, else an address
    uint32_t value = 0;
    std::string nasm;  // the address's name in the NASM text
};

// Looks a name up as the current file sees it; false with an error text
// when the name is unknown there.
using Resolver = std::function<bool(const std::string &name, Resolved &out, std::string &error)>;

bool translate(const Statement &st, Segment seg, const Resolver &resolve,
               std::vector<std::string> &out, std::string &error);

}  // namespace dosbuild
