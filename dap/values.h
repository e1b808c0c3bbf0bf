// How the adapter writes and reads VM values: registers and words as eight
// upper-case hexadecimal digits (as the tracer shows them), memory
// references as "0x" and the address, and what "evaluate" understands.
#pragma once
#include <cstdint>
#include <string>

std::string hex8(uint32_t v);        // "0000002A"
std::string memory_ref(uint32_t a);  // "0x0011000C"
// A hexadecimal number, with or without "0x"; false when s is none or
// exceeds 32 bits.
bool parse_hex(const std::string &s, uint32_t &v);
// The register a name names: "r0".."r9", "rA".."rF" (either case), or -1.
int register_of(const std::string &name);

// What an "evaluate" expression names.
struct expression {
    enum kind_t { none, reg, sva, address } kind = none;
    std::string text;  // without the blanks around it
    int reg_index = 0;
    uint32_t addr = 0;
};
// A register name, "sva", or an address (hexadecimal, optionally in
// brackets); blanks around it are ignored. Labels are the adapter's to find.
expression parse_expression(const std::string &text);

std::string base64(const unsigned char *bytes, size_t n);
