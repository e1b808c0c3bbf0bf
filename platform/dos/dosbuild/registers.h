// The 8086 registers by name, as one table for every user.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dosbuild {

// none means that a name is no register; an Operand that is memory or an immediate carries it too.
enum class RegClass { none, byte, word, segment };

struct RegisterRow {
    const char *name;
    RegClass cls;
};

// Names must be lower case. Each class follows the 8086 register codes (al 0 to bh 7, es 0 to ds
// 3), though the lookup goes by name alone.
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

namespace register_detail {

// A letter's place in the alphabet from 1, 0 for any other byte.
constexpr std::array<uint8_t, 256> make_letter_numbers() {
    std::array<uint8_t, 256> numbers{};
    for (int c = 'a'; c <= 'z'; ++c)
        numbers[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 1);
    return numbers;
}
inline constexpr std::array<uint8_t, 256> kLetterNumbers = make_letter_numbers();

constexpr size_t pair_index(char first, char second) {
    return kLetterNumbers[static_cast<unsigned char>(first)] * 27u +
           kLetterNumbers[static_cast<unsigned char>(second)];
}

// The class of every pair of lower-case letters, none for the pairs that
// name no register.
constexpr std::array<RegClass, 27 * 27> make_pair_classes() {
    std::array<RegClass, 27 * 27> classes{};
    for (const RegisterRow &r : kRegisters) classes[pair_index(r.name[0], r.name[1])] = r.cls;
    return classes;
}
inline constexpr std::array<RegClass, 27 * 27> kPairClasses = make_pair_classes();

}  // namespace register_detail

// Every register's name has two lower-case letters: other words are refused
// on their length, and a pair of letters is looked up in a table made from
// kRegisters (a pair with another byte has an index that names none).
inline RegClass register_class(std::string_view lowered) {
    if (lowered.size() != 2) return RegClass::none;
    return register_detail::kPairClasses[register_detail::pair_index(lowered[0], lowered[1])];
}

}  // namespace dosbuild
