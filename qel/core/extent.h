// A span of positions [lo, hi) that grows to cover every span added to it:
// where something may have changed since it was last cleared.
#pragma once
#include <algorithm>
#include <cstdint>

struct extent {
    uint32_t lo = UINT32_MAX, hi = 0;  // empty while lo >= hi

    bool empty() const { return lo >= hi; }
    void add(uint32_t from, uint32_t to) {
        lo = std::min(lo, from);
        hi = std::max(hi, to);
    }
    void clear() { *this = extent{}; }
};
