// The 8086 registers by name, as one table for every user.
#pragma once
#include <string>

namespace dosbuild {

enum class RegClass { none, byte, word, segment };

struct RegisterRow {
    const char *name;
    RegClass cls;
};

inline constexpr RegisterRow kRegisters[] = {
    {"al", RegClass::byte},    {"cl", RegClass::byte},    {"dl", RegClass::byte},
    {"bl", RegClass::byte},    {"ah", RegClass::byte},    {"ch", RegClass::byte},
    {"dh", RegClass::byte},    {"bh", RegClass::byte},    {"ax", RegClass::word},
    {"cx", RegClass::word},    {"dx", RegClass::word},    {"bx", RegClass::word},
    {"sp", RegClass::word},    {"bp", RegClass::word},    {"si", RegClass::word},
    {"di", RegClass::word},    {"es", RegClass::segment}, {"cs", RegClass::segment},
    {"ss", RegClass::segment}, {"ds", RegClass::segment},
};

inline RegClass register_class(const std::string &lowered) {
    for (const RegisterRow &r : kRegisters)
        if (lowered == r.name) return r.cls;
    return RegClass::none;
}

}  // namespace dosbuild
