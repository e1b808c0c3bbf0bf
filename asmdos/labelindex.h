// The label table in the order of its names, so that the second pass finds the
// names that begin a text with one binary search instead of comparing every
// name at every position of a line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "labels.h"

namespace asmdos {

struct labelindex {
    // Fills the index from the first `count` entries of `labels`, which must
    // stay as they are while the index is used.
    void build(const arm_label *labels, int count);

    // The first entry of the table whose name begins the text at `p`, or -1.
    int find(const char *p) const;

    // The characters from p on where no name begins, up to the first that
    // begins one or the NUL: where a search for names along a text stops.
    size_t run(const char *p) const { return std::strcspn(p, firsts); }

    const arm_label *table = nullptr;
    int entries = 0;                       // in `order`: the entries with a name
    uint16_t order[max_arm_labels] = {};   // entries by name, equal names by entry
    uint8_t length[max_arm_labels] = {};   // the name length of each entry
    uint64_t key[max_arm_labels] = {};     // its first eight characters (see keyof)
    int16_t shorter[max_arm_labels] = {};  // by place in `order`: the place of the
                                           // longest earlier name that begins this
                                           // one, or -1
    uint16_t first[max_arm_labels] = {};   // by place: the first entry among this
                                           // name and the names that begin it
    char firsts[256] = {};                 // the first characters of the names, once each
    // Bit c0 * 256 + c1: a name begins with the characters c0 c1, or is c0
    // alone. A text whose first two characters have no bit begins no name,
    // which most places where a search stops show at once.
    uint64_t pairs[256 * 256 / 64] = {};
    uint16_t bytestart[256] = {};  // order[bytestart[c]..byteend[c]) begin
    uint16_t byteend[256] = {};    // with the byte c
};

}  // namespace asmdos
