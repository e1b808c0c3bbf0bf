// A push whose word the block pushes into again soon leaves its store for
// later in translated code (emit.cpp). Between the two pushes, VM memory
// must still hold the word wherever something can see it: a branch out of
// the block, a fault of a store in between, the end of a limited run. The
// programs below meet each of these in a round that runs translated; the
// translated run must leave the interpreter's status, output, registers and
// every byte of VM memory.
//
// Each round of the loop is the shape of FIB's: the top word n is
// duplicated into the word below it twice (the second time halved), then
// duplicated there again, 1 is pushed below that and taken off it, and the
// word below the top becomes n - 1. That last push overwrites the word of
// the one before "window", which is left for later; rB ends a word lower
// than it started, with n - 1 on top, until n - 1 is negative. Every round
// first runs through a short routine, "tick".
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "program_run.h"
#include "qeldebug.h"

namespace {

constexpr unsigned long memory_start = 0x00100000, memory_size = 0x0001A000;

struct left_store_case {
    const char *what;
    const char *start;         // rB before the starting number is pushed
    const char *count;         // the starting number on top
    const char *window;        // the lines between the push left for later and the next push
    const char *between = "";  // lines after the halved word is pushed and popped
};

void PrintTo(const left_store_case &c, std::ostream *os) { *os << c.what; }

std::string program(const left_store_case &c) {
    return std::string(" r0=") + c.start + "\n rB=r0\n r0=" + c.count +
           "\n [--rB]=r0\n"
           ":round\n call @tick\n r0=[rB++]\n [--rB]=r0\n [--rB]=r0\n r0=[rB++]\n asr r0\n "
           "[--rB]=r0\n"
           " r0=[rB++]\n" +
           c.between + " r0=[rB++]\n [--rB]=r0\n [--rB]=r0\n" + c.window +
           " r0=1\n [--rB]=r0\n r1=[rB++]\n r0=[rB++]\n r0=r0-r1\n [--rB]=r0\n bp @round\n"
           " r0=2A\n exit\n"
           ":out\n r0=[rB++]\n printhex\n r0=7\n exit\n"
           ":tick\n r1=r1\n ret\n:room\n dw 0\n dw 0\n dw 0\n dw 0\n dw 0\n r0=2A\n exit\n";
}

struct run_with_memory {
    program_outcome outcome;
    std::vector<unsigned char> memory;
};

run_with_memory run(const std::string &source, bool translate, unsigned long long steps) {
    run_with_memory r;
    r.memory.resize(memory_size);
    r.outcome = run_program_then(source, translate, steps, nullptr, [&](qel_machine *m) {
        EXPECT_EQ(qel_debug_read_memory(m, memory_start, r.memory.data(), memory_size),
                  memory_size);
    });
    return r;
}

// The first address where the two differ, or "none".
std::string first_difference(const std::vector<unsigned char> &a,
                             const std::vector<unsigned char> &b) {
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i]) {
            char at[16];
            std::snprintf(at, sizeof at, "%08lX", memory_start + (unsigned long)i);
            return at;
        }
    return "none";
}

const left_store_case cases[] = {
    // n - 1 is 0 in the round of n = 1, when the word left for later (1)
    // differs from the one it overwrites (1 halved): the branch leaves the
    // block, and the code there pops the word and prints it.
    {"a branch out between the two pushes", "00101004", "6", " r0=r0-r1\n bz @out\n"},
    // The push of 1 below the word left for later lands below VM memory in
    // the sixth round: the word (15) must be in memory, not 15 halved.
    {"a fault of the push between", "0010001C", "14", ""},
    {"a fault after a branch that stays", "0010001C", "14", " bz @out\n"},
    // The data stack lies in "room" (001100C4 down), right above the routine
    // "tick" that every round runs through: in the fourth round, the round
    // of n = 1, the push of 1 lands on tick's return, the block is dropped
    // and the interpreter pops the word left for later (1, not 1 halved).
    // Then the words of tick and room run as unknown instructions up to the
    // exit after room. The moves between keep the first store's check from
    // taking the word of the push of 1 too, so that this push checks it.
    {"a push between onto translated code", "001100C8", "4", "",
     " r1=r1\n r1=r1\n r1=r1\n r1=r1\n r1=r1\n r1=r1\n r1=r1\n r1=r1\n"},
};

class LeftStores : public ::testing::TestWithParam<left_store_case> {};

TEST_P(LeftStores, MemoryHoldsTheWordWhereverItIsSeen) {
    const std::string source = program(GetParam());
    for (unsigned long long steps : {0ull, 1000000ull, 60ull, 75ull}) {
        const std::string what =
            std::string(GetParam().what) + ", step limit " + std::to_string(steps);
        const run_with_memory translated = run(source, true, steps);
        const run_with_memory interpreted = run(source, false, steps);
        expect_same(translated.outcome, interpreted.outcome, what);
        EXPECT_EQ(first_difference(translated.memory, interpreted.memory), "none") << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LeftStores, ::testing::ValuesIn(cases));

}  // namespace
