// Every kind of store that translated code makes is checked against the code
// it translated: a loop rewrites a word of a routine it calls, after that
// routine has been translated, and the next call must run the new word. A
// store whose check is left out lets the old translation run on, and the
// routine prints what it printed before.
//
// The loop runs six rounds, r2 counting down from 6. Each round calls
// "target", which prints a value, then writes the word table[r2] (in r0) with
// the store under test. The first two rounds write the word that is there
// already, so the routine and the loop are translated by the second round;
// the third round writes a new word, through translated code.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "program_run.h"

namespace {

// The rounds; the store under test follows the load of table[r2] into r0.
const char *const loop_head = " r0=6\n r2=r0\n r0=5\n r3=r0\n r0=15\n r4=r0\n"
                              ":round\n call @target\n"
                              " r0=r2\n r1=4\n r0=r0*r1\n r1=@table\n r0=r0+r1\n rA=r0\n r0=[rA]\n";
const char *const loop_tail = " r0=r2\n r1=1\n r0=r0-r1\n r2=r0\n bz @done\n bp @round\n"
                              ":done\n r0=0\n exit\n";

// The routine "r0=r3" (00010003), printing 5, becomes "r0=r4" (00010004),
// printing 15. Three free words lie below it and one above ("after" is the
// address of printhex, right after the rewritten word).
const char *const move_routine =
    ":pad\n dw 0\n dw 0\n dw 0\n:target\n r0=r3\n:after\n printhex\n ret\n";
const char *const move_words = "10003 10003 10004 10004 10004 10004";
const char *const move_output = " 5  5  5  15  15  15 ";

// The routine branches to "first" (printing 5) until its displacement is
// rewritten to reach "second" (printing 15). Three free words ("hole",
// "mid", "high") lie above the displacement, the last word of the routine's
// first block.
const char *const branch_routine =
    ":target\n r0=0\n:branch\n bz @first\n:hole\n dw 0\n:mid\n dw 0\n:high\n dw 0\n"
    ":first\n r0=5\n printhex\n ret\n:second\n r0=15\n printhex\n ret\n";
// bz's displacement counts words from the word after it
const char *const branch_words = "3 3 7 7 7 7";

struct store_case {
    const char *what;
    const char *store;  // lines that write r0's word (or a part of it)
    const char *routine;
    const char *words;  // table[6] ... table[1]
    const char *output;
};

void PrintTo(const store_case &c, std::ostream *os) { *os << c.what; }

std::string program(const store_case &c) {
    std::string table = ":table\n dw 0\n";
    std::vector<std::string> words;
    std::string w;
    for (const char *p = c.words;; p++) {
        if (*p == ' ' || *p == 0) {
            words.push_back(w);
            w.clear();
            if (*p == 0) break;
        } else {
            w += *p;
        }
    }
    for (auto it = words.rbegin(); it != words.rend(); ++it) table += " dw " + *it + "\n";
    return std::string(loop_head) + c.store + loop_tail + c.routine + table;
}

class StoreChecks : public ::testing::TestWithParam<store_case> {};

TEST_P(StoreChecks, TheRewrittenRoutineRunsItsNewWord) {
    const store_case &c = GetParam();
    const std::string source = program(c);
    const program_outcome interpreted = run_program(source, false);
    EXPECT_EQ(interpreted.out, c.output);
    const program_outcome translated = run_program(source, true);
    EXPECT_EQ(translated.out, c.output);
    EXPECT_EQ(translated.status, interpreted.status);
}

const store_case cases[] = {
    {"a word through rA", " rA=@target\n [rA]=r0\n", move_routine, move_words, move_output},
    {"a byte through rA", " rA=@target\n byte[rA]=r0\n", move_routine, move_words, move_output},
    {"a word through rA and a displacement", " rA=@pad\n [rA+C]=r0\n", move_routine, move_words,
     move_output},
    {"two words through rA, the second into the routine",
     " r1=r0\n rA=@pad\n r0=0\n [rA+8]=r0\n r0=r1\n [rA+C]=r0\n", move_routine, move_words,
     move_output},
    {"two words through rA, the first into the routine",
     " rA=@pad\n [rA+C]=r0\n r0=0\n [rA+8]=r0\n", move_routine, move_words, move_output},
    {"a word through rC, stepping it", " rA=@target\n rC=rA\n [rC++]=r0\n", move_routine,
     move_words, move_output},
    {"a push of r0", " r1=r0\n r0=@after\n rB=r0\n r0=r1\n [--rB]=r0\n", move_routine, move_words,
     move_output},
    {"a push of r1", " r1=r0\n r0=@after\n rB=r0\n [--rB]=r1\n", move_routine, move_words,
     move_output},
    {"a push and the pop right after it",
     " r1=r0\n r0=@after\n rB=r0\n r0=r1\n [--rB]=r0\n r1=[rB++]\n", move_routine, move_words,
     move_output},
    {"two pushes, the first into the routine",
     " r1=r0\n r0=@after\n rB=r0\n [--rB]=r1\n [--rB]=r0\n", move_routine, move_words, move_output},
    {"four pushes, the first into the routine",
     " r1=r0\n r0=@after\n rB=r0\n [--rB]=r1\n [--rB]=r0\n [--rB]=r0\n [--rB]=r0\n", move_routine,
     move_words, move_output},
    {"two pushes, the second into the routine",
     " r1=r0\n r0=@mid\n rB=r0\n r0=0\n [--rB]=r0\n [--rB]=r1\n", branch_routine, branch_words,
     move_output},
    {"three pushes and a pop, the third into the routine",
     " r1=r0\n r0=@high\n rB=r0\n r0=0\n [--rB]=r0\n [--rB]=r0\n [--rB]=r1\n r0=[rB++]\n",
     branch_routine, branch_words, move_output},
    {"four pushes, the last into the routine",
     " r1=r0\n r0=@first\n rB=r0\n r0=0\n [--rB]=r0\n [--rB]=r0\n [--rB]=r0\n [--rB]=r1\n",
     branch_routine, branch_words, move_output},
    {"a branch aimed with setbradr", " r1=r0\n r0=@first\n r0=r0+r1\n rA=@branch\n setbradr\n",
     branch_routine, "0 0 10 10 10 10", move_output},
};
INSTANTIATE_TEST_SUITE_P(Table, StoreChecks, ::testing::ValuesIn(cases));

// The routine rewrites the instruction its caller returns to: the return
// must not lead into the old translation of the caller's code after the
// call. The return right after the store has a block of its own ("tail" is
// called alone too), which the run must not enter from the stale block.
TEST(StoreChecks, ARoutineRewritesTheCodeItReturnsTo) {
    const std::string source =
        std::string(" r0=6\n r2=r0\n r0=5\n r3=r0\n r0=15\n r4=r0\n") +
        ":round\n call @tail\n call @rewrite\n:back\n r0=r3\n printhex\n" + loop_tail +
        ":rewrite\n r0=r2\n r1=4\n r0=r0*r1\n r1=@table\n r0=r0+r1\n rA=r0\n r0=[rA]\n"
        " rA=@back\n [rA]=r0\n:tail\n ret\n"
        ":table\n dw 0\n dw 10004\n dw 10004\n dw 10004\n dw 10004\n dw 10003\n dw 10003\n";
    const char *const output = " 5  5  15  15  15  15 ";
    EXPECT_EQ(run_program(source, false).out, output);
    EXPECT_EQ(run_program(source, true).out, output);
}

}  // namespace
