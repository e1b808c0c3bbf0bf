/*
 * Finds labels by hashing their names into a linearly probed table; a slot leads to a name's first
 * entry, and later entries of that name hang behind it in a chain.
 */
#include "core/label_index.h"
#include <cstring>

namespace {

constexpr size_t counted = label_name_size - 1;  // characters of a name that count

uint32_t name_hash(const char *name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < counted && name[i]; i++) h = (h ^ (unsigned char)name[i]) * 16777619u;
    return h;
}

bool same_name(const label_entry &e, const char *name) {
    return std::strncmp(e.name, name, counted) == 0;
}

}  // namespace

int label_index::first(const label_entry *labels, const char *name) const {
    const uint32_t h = name_hash(name);
    // Ends at an empty slot, and one is left: at most max_labels of the 2 * max_labels slots fill.
    for (uint32_t i = h % slots; slot[i]; i = (i + 1) % slots) {
        const int e = slot[i] - 1;
        if (hash[e] == h && same_name(labels[e], name)) return e;
    }
    return -1;
}

void label_index::add(const label_entry *labels, int entry) {
    const uint32_t h = name_hash(labels[entry].name);
    hash[entry] = h;
    next_same[entry] = 0;
    uint32_t i = h % slots;
    for (; slot[i]; i = (i + 1) % slots) {
        int e = slot[i] - 1;
        if (hash[e] != h || !same_name(labels[e], labels[entry].name)) continue;
        while (next_same[e]) e = next_same[e] - 1;
        // Linked at the tail to keep table order: entry 9 after entry 4 stores 10 in next_same[4].
        next_same[e] = (int16_t)(entry + 1);
        return;
    }
    slot[i] = (int16_t)(entry + 1);
}
