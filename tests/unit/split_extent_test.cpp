// The two spans of what changed in the arena, split at the system
// variables: what is added lands on its side (a span across the split in
// both), and a visit names the changed spans and every stretch between and
// around them, in order and without a gap, up to the memory's end.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/extent.h"

namespace {

std::string visited(const split_extent &e, uint32_t size) {
    std::string spans;
    auto put = [&](char kind, uint32_t lo, uint32_t hi) {
        spans += kind + std::to_string(lo) + "-" + std::to_string(hi) + " ";
    };
    e.visit(
        size, [&](uint32_t lo, uint32_t hi) { put('c', lo, hi); },
        [&](uint32_t lo, uint32_t hi) { put('u', lo, hi); });
    return spans;
}

TEST(SplitExtent, VisitsChangedSpansAndTheStretchesAroundThem) {
    struct span {
        uint32_t from, to;
    };
    const struct {
        std::vector<span> added;
        const char *spans;
    } cases[] = {
        {{}, "u0-100 "},
        {{{10, 20}, {30, 40}}, "u0-10 c10-40 u40-100 "},
        {{{10, 20}, {60, 64}}, "u0-10 c10-20 u20-60 c60-64 u64-100 "},
        {{{40, 60}}, "u0-40 c40-50 u50-50 c50-60 u60-100 "},
        {{{50, 52}}, "u0-50 c50-52 u52-100 "},
        {{{0, 50}, {90, 100}}, "u0-0 c0-50 u50-90 c90-100 u100-100 "},
    };
    for (const auto &c : cases) {
        split_extent e(50);
        for (const span &s : c.added) e.add(s.from, s.to);
        EXPECT_EQ(visited(e, 100), c.spans);
        EXPECT_EQ(e.empty(), c.added.empty());
    }
}

TEST(SplitExtent, CoverTakesEveryPositionAndClearNone) {
    split_extent e(50);
    e.add(60, 61);
    e.cover(100);
    EXPECT_EQ(visited(e, 100), "u0-0 c0-50 u50-50 c50-100 u100-100 ");
    e.clear();
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(visited(e, 100), "u0-100 ");
}

}  // namespace
