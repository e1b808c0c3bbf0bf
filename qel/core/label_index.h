// An index of the label table by name, so that finding a label takes one
// lookup instead of a comparison with every entry. A name counts to its
// first label_name_size - 1 characters, as the entries keep them.
#pragma once
#include <cstdint>
#include "core/qel.h"

struct label_index {
    // The first entry whose name matches name, or -1.
    int first(const label_entry *labels, const char *name) const;
    // The entry after entry with the same name, in table order, or -1.
    int next(int entry) const { return next_same[entry] - 1; }
    // Takes in labels[entry], the entry just filled (entries come in order).
    void add(const label_entry *labels, int entry);

private:
    // Open addressing: each slot 0 or 1 + the first entry of a name.
    static constexpr int slots = 2 * max_labels;
    int16_t slot[slots] = {};
    int16_t next_same[max_labels] = {};  // 1 + the next entry of the same name, or 0
    uint32_t hash[max_labels] = {};      // of each entry's name
};
