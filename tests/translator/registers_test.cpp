// The translator leaves a machine as the interpreter does: the same output,
// status and registers, also when the run ends in a fault inside translated
// code while a push or pop has not yet reached rB.
#include <gtest/gtest.h>
#include <string>
#include "program_run.h"

namespace {

struct program_case {
    const char *what;
    const char *source;
    int status;
};

void PrintTo(const program_case &c, std::ostream *os) { *os << c.what; }

class SameMachine : public ::testing::TestWithParam<program_case> {};

TEST_P(SameMachine, AsTheInterpreterLeavesIt) {
    const program_case &c = GetParam();
    const program_outcome interpreted = run_program(c.source, false);
    EXPECT_EQ(interpreted.status, c.status);
    expect_same(run_program(c.source, true), interpreted, c.what);
}

// Each loop runs as translated code from its third round (the first runs
// from the program's start, the second is the first from the loop's label);
// rB, or rA, walks a round at a time and leaves VM memory in the third.
const program_case cases[] = {
    {"a push faults after another push",
     " r0=00110000\n rB=r0\n:again\n [--rB]=r0\n [--rB]=r1\n r1=[rB++]\n r0=[rB++]\n"
     " r0=rB\n r1=8000\n r0=r0-r1\n rB=r0\n r0=0\n bz @again\n",
     3},
    {"the second of two pops faults",
     " r0=00117FEC\n rB=r0\n:again\n r0=[rB++]\n r1=[rB++]\n r0=rB\n r1=1000\n r0=r0+r1\n"
     " rB=r0\n r0=0\n bz @again\n",
     3},
    {"a load through rA faults while a push is pending",
     " rA=00110000\n:again\n [--rB]=r0\n r0=[rA]\n r0=[rB++]\n [--rB]=r0\n r0=rA\n r1=8000\n"
     " r0=r0-r1\n rA=r0\n r0=0\n bz @again\n",
     3},
    {"a push and the pop after it, then a store that faults",
     " rA=00110000\n:again\n [--rB]=r0\n r1=[rB++]\n [--rB]=r1\n [rA]=r0\n r0=[rB++]\n r0=rA\n"
     " r1=8000\n r0=r0-r1\n rA=r0\n r0=0\n bz @again\n",
     3},
    {"a loop that ends in exit with the data stack moved",
     " r2=r0\n:again\n [--rB]=r0\n r0=r2\n r1=1\n r0=r0+r1\n r2=r0\n r1=5\n r0=r0-r1\n bz @leave\n"
     " r0=0\n bz @again\n:leave\n r0=2A\n exit\n",
     0x2A},
    // From the third round on, "pause" returns through the VM return stack
    // into the translated inner loop, whose million calls of "leaf" are host
    // calls: their returns must be host returns, or each call would leave
    // its host frame behind and the host stack would overflow.
    {"a million calls after a return below the entry's depth",
     " r0=3\n r2=r0\n:outer\n call @pause\n r0=140000\n r3=r0\n:inner\n call @leaf\n"
     " r0=r3\n r1=1\n r0=r0-r1\n r3=r0\n bz @next\n bp @inner\n:next\n r0=r2\n r1=1\n"
     " r0=r0-r1\n r2=r0\n bz @done\n bp @outer\n:done\n r0=r4\n printhex\n r0=0\n exit\n"
     ":pause\n r0=r2\n printhex\n ret\n"
     ":leaf\n r0=r4\n r1=3\n r0=r0+r1\n r4=r0\n bz @leafend\n:leafend\n ret\n",
     0},
    {"recursion until the return stack overflows",
     ":deeper\n [--rB]=r0\n r0=r0+r1\n call @deeper\n", 1},
};
INSTANTIATE_TEST_SUITE_P(Table, SameMachine, ::testing::ValuesIn(cases));

}  // namespace
