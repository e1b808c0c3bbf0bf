// The debugging interface: runs that stop and go on compute what plain runs
// compute; breakpoints by address and line, stepping into, over and out of
// calls, the call stack, and every way a run ends.
#include <gtest/gtest.h>
#include <string>
#include "calls_program.h"
#include "embedded_vm.h"
#include "qeldebug.h"

namespace {

// Drives small assembled programs through the debugging interface and checks the stop reason,
// source line, registers, frames and output at each stop. Most tests build a debugged object,
// which assembles a program and leaves its run stopped at entry; go then moves that run on until a
// step completes, a breakpoint is met or the program ends. One test sets plain runs beside stepped
// ones. Many expected values follow from the line numbers of calls_program and its layout from
// 110000, so a change to that program changes them too.
const char *const calls = calls_program;
const char *const five = "5";  // its input

// A machine stopped before its first instruction. Assembling has to come before qel_debug_start,
// because a new assembly ends a run in progress. The checks are EXPECT because gtest's ASSERT
// macros return from the function and cannot be used in a constructor.
struct debugged : embedded {
    explicit debugged(const char *source, const std::string &input = "") : embedded(input) {
        EXPECT_EQ(qel_assemble_text(m, "prog.qel", source), 0);
        EXPECT_EQ(qel_debug_start(m), QEL_STOP_ENTRY);
    }
    int line() const { return qel_debug_address_line(m, qel_debug_position(m)); }
    // The last argument is the budget in instructions; 0 sets none.
    qel_stop_reason go(qel_motion motion) { return qel_debug_go(m, motion, 0); }
};

// Programs with every kind of ending, to compare plain and debugged runs.
struct ending {
    // The input column is not used for QEL_STOP_OTHER_END, which gets a generated word list
    // instead.
    const char *what, *source, *input;
    // Besides being the expected result, the reason selects the input and the step limit in the
    // test below, so a new row with one of those two reasons gets them as well.
    qel_stop_reason reason;
} const endings[] = {
    {"exit", calls, "5", QEL_STOP_EXIT},
    {"a VM fault", " r0=1\n rA=0\n r0=[rA]\n", "", QEL_STOP_FAULT},
    {"the input ends while a word is awaited", " getword\n printhex\n getword\n", "7",
     QEL_STOP_END_OF_INPUT},
    {"stack overflow", ":f\n call @f\n", "", QEL_STOP_STACK_OVERFLOW},
    {"stack underflow", " r0=2A\n printhex\n ret\n", "", QEL_STOP_STACK_UNDERFLOW},
    {"code that rewrites itself", " rA=@p\n r0=0\n [rA]=r0\n:p\n r0=1\n printdec\n exit\n", "",
     QEL_STOP_EXIT},
    {"a dictionary that overflows", ":l\n getword\n r0=0\n bz @l\n", "", QEL_STOP_OTHER_END},
    {"a loop cut by the host's step limit", ":l\n r0=0\n bz @l\n", "", QEL_STOP_STEP_LIMIT},
};

TEST(Debugging, StoppingChangesNothingTheProgramComputes) {
    std::string words;
    for (int i = 0; i < 400; i++) words += "w" + std::to_string(i) + " ";
    for (const ending &e : endings) {
        // 400 different words, w0 to w399, are what makes the getword loop overflow the
        // dictionary.
        const std::string input = e.reason == QEL_STOP_OTHER_END ? words : e.input;
        // The endless loop has two instructions a round, so 1001 cuts it after 500 full rounds and
        // one "r0=0", in the middle of a round. 0 leaves the other programs without a limit.
        const unsigned long long limit = e.reason == QEL_STOP_STEP_LIMIT ? 1001 : 0;
        embedded plain(input);
        qel_set_step_limit(plain.m, limit);
        const int status = plain.assemble_and_run(e.source);
        // One instruction at a time, and with a breakpoint at every address.
        for (qel_motion motion : {QEL_GO_STEP, QEL_GO_CONTINUE}) {
            debugged d(e.source, input);
            qel_set_step_limit(d.m, limit);
            // Covers the 64 words from 110000 to 1100FC, operand words included. The longest
            // program here, calls_program, ends at 110044.
            if (motion == QEL_GO_CONTINUE)
                for (unsigned long a = 0x110000; a < 0x110100; a += 4) qel_debug_break_at(d.m, a);
            // The call that ends the run is not counted, so stops above 0 shows that the run
            // really was interrupted on its way.
            qel_stop_reason why;
            int stops = 0;
            while (!qel_debug_ended(why = d.go(motion))) stops++;
            EXPECT_EQ(why, e.reason) << e.what;
            EXPECT_EQ(qel_status(d.m), status) << e.what;
            EXPECT_EQ(d.io.output, plain.io.output) << e.what;
            EXPECT_GT(stops, 0) << e.what;
            // An ended run stays ended.
            EXPECT_EQ(d.go(QEL_GO_STEP), e.reason) << e.what;
        }
    }
}

TEST(Debugging, ABreakpointInACalledRoutineShowsTheCallStack) {
    debugged d(calls, five);
    EXPECT_EQ(qel_debug_break_at_line(d.m, 15), 15);
    ASSERT_EQ(d.go(QEL_GO_CONTINUE), QEL_STOP_BREAKPOINT);
    EXPECT_EQ(d.line(), 15);
    EXPECT_EQ(qel_register(d.m, 0), 5u);
    ASSERT_EQ(qel_debug_frames(d.m), 3);
    struct {
        int line;
        const char *routine;
    } const expected[] = {{15, "inc"}, {10, "twice"}, {3, ""}};
    for (int k = 0; k < 3; k++) {
        qel_frame f;
        ASSERT_EQ(qel_debug_frame(d.m, k, &f), 0);
        EXPECT_EQ(f.line, expected[k].line) << "frame " << k;
        EXPECT_STREQ(f.routine, expected[k].routine) << "frame " << k;
    }
    qel_frame outside;
    EXPECT_EQ(qel_debug_frame(d.m, 3, &outside), -1);
    // Out of inc, over the second call of inc, out of twice.
    EXPECT_EQ(d.go(QEL_GO_OUT), QEL_STOP_STEP);
    EXPECT_EQ(d.line(), 11);
    EXPECT_EQ(qel_debug_clear_break(d.m, qel_debug_position(d.m) + 0x20), -1);
    qel_debug_clear_breaks(d.m);
    EXPECT_EQ(d.go(QEL_GO_NEXT), QEL_STOP_STEP);
    EXPECT_EQ(d.line(), 12);
    EXPECT_EQ(qel_register(d.m, 0), 7u);
    EXPECT_EQ(d.go(QEL_GO_OUT), QEL_STOP_STEP);
    EXPECT_EQ(d.line(), 4);
    EXPECT_EQ(qel_debug_frames(d.m), 1);
    // Into the second call, over a whole routine, and to the end.
    EXPECT_EQ(d.go(QEL_GO_NEXT), QEL_STOP_STEP);
    EXPECT_EQ(d.go(QEL_GO_STEP), QEL_STOP_STEP);
    EXPECT_EQ(d.line(), 10);
    EXPECT_EQ(d.go(QEL_GO_OUT), QEL_STOP_STEP);
    EXPECT_EQ(d.line(), 6);
    EXPECT_EQ(d.go(QEL_GO_CONTINUE), QEL_STOP_EXIT);
    EXPECT_EQ(qel_status(d.m), 9);
    EXPECT_EQ(d.io.output, " 7  9 ");
}

TEST(Debugging, ABreakpointInsideAStepOverStopsIt) {
    debugged d(calls, five);
    ASSERT_EQ(d.go(QEL_GO_STEP), QEL_STOP_STEP);
    EXPECT_EQ(qel_debug_break_at_line(d.m, 14), 14);
    EXPECT_EQ(d.go(QEL_GO_NEXT), QEL_STOP_BREAKPOINT);
    EXPECT_EQ(d.line(), 14);
    EXPECT_EQ(qel_debug_frames(d.m), 3);
}

TEST(Debugging, LinesWithoutCodeMoveToTheNextLineWithCode) {
    debugged d(calls, five);
    struct {
        // A code_line of 0 means that no code follows the line.
        int line, code_line;
    } const cases[] = {{1, 2}, {8, 10}, {9, 10}, {16, 16}, {17, 0}};
    for (auto c : cases) {
        unsigned long address = 0;
        EXPECT_EQ(qel_debug_line_code(d.m, c.line, &address), c.code_line) << c.line;
        if (c.code_line) {
            EXPECT_EQ(qel_debug_address_line(d.m, address), c.code_line) << c.line;
        }
    }
    // The operand word of "call @twice" belongs to line 3; nothing lies past
    // the program.
    EXPECT_EQ(qel_debug_address_line(d.m, 0x110008), 3);
    EXPECT_EQ(qel_debug_address_line(d.m, 0x110400), 0);
    EXPECT_EQ(qel_debug_break_at_line(d.m, 17), 0);
    // Labels by name, with or without "@".
    unsigned long twice = 0, inc = 0;
    EXPECT_EQ(qel_debug_label(d.m, "twice", &twice), 1);
    EXPECT_EQ(qel_debug_label(d.m, "@inc", &inc), 1);
    EXPECT_EQ(qel_debug_address_line(d.m, twice), 10);
    EXPECT_EQ(qel_debug_address_line(d.m, inc), 14);
    EXPECT_EQ(qel_debug_label(d.m, "thrice", nullptr), 0);
    EXPECT_EQ(qel_debug_break_at(d.m, 0), -1);
}

// A round is two instructions, so a budget of 10 gives five additions: 7FFFFFF0 becomes 7FFFFFF5.
TEST(Debugging, ABudgetStopsTheRunAndTheGoalStands) {
    debugged d(":l\n r0=r0+r1\n bp @l\n exit\n");
    qel_debug_set_register(d.m, 0, 0x7FFFFFF0u);
    qel_debug_set_register(d.m, 1, 1);
    EXPECT_EQ(qel_debug_go(d.m, QEL_GO_CONTINUE, 10), QEL_STOP_BUDGET);
    EXPECT_EQ(qel_debug_steps(d.m), 10u);
    EXPECT_EQ(qel_register(d.m, 0), 0x7FFFFFF5u);
    // Going on runs until r0 turns negative and the loop ends.
    EXPECT_EQ(qel_debug_go(d.m, QEL_GO_ON, 0), QEL_STOP_EXIT);
    EXPECT_EQ(qel_register(d.m, 0), 0x80000000u);
    // The count runs on across the budget stop: 16 rounds of two instructions bring r0 to
    // 80000000, and exit is the 33rd.
    EXPECT_EQ(qel_debug_steps(d.m), 33u);
}

TEST(Debugging, ReadsMemoryUpToItsEnd) {
    debugged d(" r0=5\n exit\n");
    unsigned char bytes[8] = {};
    EXPECT_EQ(qel_debug_read_memory(d.m, 0x110000, bytes, 8), 8u);
    EXPECT_EQ(bytes[0], 0x0F);  // 0021000F, little-endian
    EXPECT_EQ(bytes[4], 5);
    // VM memory ends at 11A000, so a read of 8 bytes starting 3 before it is cut to 3, and the
    // return value tells how many were read.
    EXPECT_EQ(qel_debug_read_memory(d.m, 0x11A000 - 3, bytes, 8), 3u);
    EXPECT_EQ(qel_debug_read_memory(d.m, 0, bytes, 8), 0u);
    EXPECT_EQ(qel_debug_sva(d.m), 0x118000u);
}

TEST(Debugging, ANewAssemblyEndsTheRunAndForgetsTheBreakpoints) {
    debugged d(calls, five);
    qel_debug_break_at_line(d.m, 4);
    ASSERT_EQ(qel_assemble_text(d.m, "again", calls), 0);  // forgets them
    EXPECT_EQ(qel_debug_reason(d.m), QEL_STOP_NONE);
    // The new program needs its own qel_debug_start; until then there is no run to move on.
    EXPECT_EQ(qel_debug_go(d.m, QEL_GO_CONTINUE, 0), QEL_STOP_NONE);
    EXPECT_EQ(qel_debug_breaks(d.m, nullptr, 0), 0);
    EXPECT_EQ(qel_debug_frames(d.m), 0);
}

// Addresses and line numbers here are ones a machine with a program would accept, so the null
// machine is what gets them refused. The result differs by call: QEL_STOP_NONE for a stop reason,
// 0 for a count, line or label lookup, -1 for the rest that return a value.
TEST(Debugging, ANullMachineChangesNothing) {
    qel_frame f;
    unsigned char byte;
    EXPECT_EQ(qel_debug_start(nullptr), QEL_STOP_NONE);
    EXPECT_EQ(qel_debug_go(nullptr, QEL_GO_STEP, 0), QEL_STOP_NONE);
    EXPECT_EQ(qel_debug_reason(nullptr), QEL_STOP_NONE);
    EXPECT_EQ(qel_debug_break_at(nullptr, 0x110000), -1);
    EXPECT_EQ(qel_debug_break_at_line(nullptr, 1), 0);
    EXPECT_EQ(qel_debug_clear_break(nullptr, 0x110000), -1);
    qel_debug_clear_breaks(nullptr);
    EXPECT_EQ(qel_debug_set_register(nullptr, 0, 1), -1);
    EXPECT_EQ(qel_debug_read_memory(nullptr, 0x110000, &byte, 1), 0u);
    EXPECT_EQ(qel_debug_frames(nullptr), 0);
    EXPECT_EQ(qel_debug_frame(nullptr, 0, &f), -1);
    EXPECT_EQ(qel_debug_line_code(nullptr, 1, nullptr), 0);
    EXPECT_EQ(qel_debug_label(nullptr, "l", nullptr), 0);
}

}  // namespace
