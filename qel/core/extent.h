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

// Two spans, one on either side of a fixed position: where something may
// have changed in a memory whose changes fall in two places far apart (code
// at one end, variables at the other), so that what lies between them is
// not taken for changed.
struct split_extent {
    uint32_t split;
    extent part[2];

    explicit split_extent(uint32_t at) : split(at) {}
    bool empty() const { return part[0].empty() && part[1].empty(); }
    void add(uint32_t from, uint32_t to) {
        if (from < split) part[0].add(from, std::min(to, split));
        if (to > split) part[1].add(std::max(from, split), to);
    }
    void clear() { part[0].clear(), part[1].clear(); }
    // Every position below size.
    void cover(uint32_t size) {
        clear();
        add(0, size);
    }
    // changed(lo, hi) for each span, unchanged(lo, hi) for each stretch
    // before, between and after them up to size, in order of position.
    template <typename Changed, typename Unchanged>
    void visit(uint32_t size, Changed changed, Unchanged unchanged) const {
        uint32_t at = 0;
        for (const extent &p : part) {
            if (p.empty()) continue;
            unchanged(at, p.lo);
            changed(p.lo, p.hi);
            at = p.hi;
        }
        unchanged(at, size);
    }
};
