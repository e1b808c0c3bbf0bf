// The page's sessions on the host: runs cut into slices of any size stop
// where one uninterrupted run would, the kernel waits for its input instead
// of ending, and a program whose input runs dry ends as "qel r" does.
#include "session.h"
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

namespace {

// A routine called from line 3 adds r1 to r0; the program prints the sum
// and exits with it.
const char *const add_program = "r0=7\nr1=5\ncall @add\nprintdec\nexit\n:add\nr0=r0+r1\nret\n";

std::string source_file(const char *path) {
    std::ifstream in(std::string(QEL_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Slices of the action until the run stops for another reason than a
// used-up slice (at most `limit` slices).
stop_reason run_until_stop(session &s, run_action action, uint32_t budget, int limit = 100000) {
    stop_reason r = stop_reason::running;
    for (int i = 0; i < limit && r == stop_reason::running; i++) r = s.run_slice(action, budget);
    return r;
}

TEST(PlaygroundSession, BreakpointsHoldWhateverTheSliceSize) {
    for (uint32_t budget : {1u, 2u, 3u, 1000u}) {
        SCOPED_TRACE(budget);
        session s;
        ASSERT_EQ(s.assemble("add.qel", add_program), 0);
        s.start("", false);
        EXPECT_EQ(s.break_at_line(6), 7);  // the label's line has no code: the next line
        ASSERT_EQ(run_until_stop(s, run_action::go, budget), stop_reason::breakpoint);
        EXPECT_EQ(s.line_of(s.pc()), 7);
        EXPECT_EQ(s.reg(0), 7u);
        EXPECT_EQ(s.reg(1), 5u);
        ASSERT_EQ(s.frames(), 2);
        qel_frame caller;
        ASSERT_TRUE(s.frame(1, &caller));
        EXPECT_EQ(caller.line, 3);
        ASSERT_EQ(run_until_stop(s, run_action::go, budget), stop_reason::ended);
        EXPECT_EQ(s.end_status(), 12);
        EXPECT_TRUE(s.ended_by_exit());
        EXPECT_EQ(s.take_output(), " 12 ");
    }
}

TEST(PlaygroundSession, StepOverACallAcrossSlices) {
    session s;
    ASSERT_EQ(s.assemble("add.qel", add_program), 0);
    s.start("", false);
    for (int line : {2, 3}) {
        ASSERT_EQ(s.run_slice(run_action::step_over, 1), stop_reason::step);
        EXPECT_EQ(s.line_of(s.pc()), line);
    }
    // The call, the add and the return: three instructions in slices of one.
    EXPECT_EQ(run_until_stop(s, run_action::step_over, 1), stop_reason::step);
    EXPECT_EQ(s.line_of(s.pc()), 4);
    EXPECT_EQ(s.reg(0), 12u);
}

TEST(PlaygroundSession, TheKernelWaitsForItsInput) {
    session s;
    ASSERT_EQ(s.assemble("kernel.qel", source_file("kernel/kernel.qel")), 0);
    ASSERT_EQ(s.errors(), 0);
    s.start("", true);
    ASSERT_EQ(run_until_stop(s, run_action::go, 5000), stop_reason::input);
    EXPECT_EQ(s.take_output(), "");
    s.add_input(": TWICE DUP + ;\n");
    ASSERT_EQ(run_until_stop(s, run_action::go, 5000), stop_reason::input);
    s.add_input("21 TWICE .\n");
    ASSERT_EQ(run_until_stop(s, run_action::go, 5000), stop_reason::input);
    EXPECT_EQ(s.take_output(), " 42 ");
    EXPECT_TRUE(s.running());
    s.add_input("BYE\n");
    EXPECT_EQ(run_until_stop(s, run_action::go, 5000), stop_reason::ended);
}

TEST(PlaygroundSession, ACharacterReadWaitsForTheCharacter) {
    session s;
    ASSERT_EQ(s.assemble("key.qel", "getchar\nexit\n"), 0);
    s.start("", true);
    EXPECT_EQ(s.run_slice(run_action::go, 100), stop_reason::input);
    s.add_input("x");
    EXPECT_EQ(s.run_slice(run_action::go, 100), stop_reason::ended);
    EXPECT_EQ(s.end_status(), 'x');
}

TEST(PlaygroundSession, InputThatRunsDryEndsTheRunWhenNotWaiting) {
    session s;
    ASSERT_EQ(s.assemble("sum.qel", source_file("web/examples/sum.qel")), 0);
    s.start("A 14", false);
    EXPECT_EQ(run_until_stop(s, run_action::go, 1000), stop_reason::ended);
    EXPECT_EQ(s.end_status(), 0);
    EXPECT_STREQ(s.end_reason(), "end of input");
    s.start("A 14 0", false);  // a new run reads its input from the start
    EXPECT_EQ(run_until_stop(s, run_action::go, 1000), stop_reason::ended);
    EXPECT_EQ(s.take_output(), " 1E  30 \n");
}

TEST(PlaygroundSession, InvalidLinesAreCountedWithTheirLines) {
    session s;
    EXPECT_EQ(s.assemble("bad.qel", "r0=1\nmvoe r0\nexit\n"), QEL_STATUS_FAILURE);
    EXPECT_EQ(s.errors(), 1);
    EXPECT_NE(s.diagnostics().find("bad.qel:2: error: invalid instruction 'mvoe r0'"),
              std::string::npos);
    EXPECT_NE(s.listing().find("r0=1"), std::string::npos);
}

}  // namespace
