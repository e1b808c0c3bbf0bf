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

constexpr bool every_name_has_two_letters() {
    for (const RegisterRow &r : kRegisters)
        if (r.name[0] == '\0' || r.name[1] == '\0' || r.name[2] != '\0') return false;
    return true;
}
static_assert(every_name_has_two_letters(), "register_class compares two letters");

// Every register's name has two letters: other words are refused on their
// length, and the letters are compared one by one.
inline RegClass register_class(const std::string &lowered) {
    if (lowered.size() != 2) return RegClass::none;
    for (const RegisterRow &r : kRegisters)
        if (lowered[0] == r.name[0] && lowered[1] == r.name[1]) return r.cls;
    return RegClass::none;
}

}  // namespace dosbuild
