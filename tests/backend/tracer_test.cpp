// The tracer step of the modes t and d, and the code dumps, with standard
// input fed from a file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "backend_fixture.h"

namespace {

// The size test comes first because the subtraction would wrap for a string shorter than tail.
bool ends_with(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class TracerTest : public BackendTest {
protected:
    // Standard input reads text from here on.
    void feed_stdin(const std::string &text) {
        std::string name = path("stdin.txt");
        FILE *f = std::fopen(name.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
        // Reopening also drops buffered input and the end-of-file state, so each feed starts
        // afresh.
        ASSERT_NE(std::freopen(name.c_str(), "r", stdin), nullptr);
    }
    // What the step or dump left unread.
    std::string rest_of_stdin() {
        std::string rest;
        // c is an int so that EOF stays distinct from every character value.
        for (int c; (c = std::getchar()) != EOF;) rest += (char)c;
        return rest;
    }
    void TearDown() override {
        // stdin is shared by the whole process: later tests get an immediate end of input instead
        // of leftover text.
        std::freopen("/dev/null", "r", stdin);
        std::remove(path("stdin.txt").c_str());
        BackendTest::TearDown();
    }
    // Runs one tracer step at ip and returns what it printed.
    std::string step(codeptr ip, bool *go_on) {
        // Only one capture of stdout can be active, so a test must not call step inside its own.
        testing::internal::CaptureStdout();
        *go_on = vm.tracer_step(ip);
        return testing::internal::GetCapturedStdout();
    }
    // "r0=5" and "r1=1" at the start of code memory, rA = rB = that start.
    void load_program() {
        // Each instruction is a code word followed by its immediate, so two of them take 16 bytes
        // and gcp ends up at cod_base + 16.
        vm.store32(cod_base, 0x0021000F);
        vm.store32(cod_base + 4, 5);
        vm.store32(cod_base + 8, 0x0001010F);
        vm.store32(cod_base + 12, 1);
        vm.gcp = cod_base + 16;
        vm.reg[RA].u = vm.reg[RB].u = cod_base;
    }
};

// What a step at cod_base prints after load_program with the other registers zero. r0 is still 0
// although the instruction shown is "r0=5", since the step displays it without running it.
const char *const first_step = "\nr0=00000000\nr1=00000000\nr2=00000000\n"
                               "rA=00110000 [rA]=0021000F\nrB=00110000 [rB]=0021000F\nrC=00000000\n"
                               "110000: 0021000F r0= 00000005\ndebug> ";

TEST_F(TracerTest, TraceModeShowsTheStepAndReadsNothing) {
    load_program();
    vm.mode = 't';
    feed_stdin("q\n");
    bool go_on = false;
    EXPECT_EQ(step(cod_base, &go_on), first_step);
    EXPECT_TRUE(go_on);
    EXPECT_EQ(rest_of_stdin(), "q\n");
}

TEST_F(TracerTest, WordsOutsideVmMemoryShowAsQuestionMarks) {
    vm.mode = 't';
    vm.reg[R0].u = 0x12345678;
    vm.reg[RA].u = 0;
    vm.reg[RB].u = arena_base + arena_size - 2;  // a word that runs off the end
    vm.reg[RC].u = 0xFFFFFFFF;
    bool go_on = false;
    // The last word of memory is readable, but the one after it, which would be the immediate,
    // lies outside.
    EXPECT_EQ(step(arena_base + arena_size - 4, &go_on),
              "\nr0=12345678\nr1=00000000\nr2=00000000\n"
              "rA=00000000 [rA]=????????\nrB=00119FFE [rB]=????????\nrC=FFFFFFFF\n"
              "119FFC: 00000000  ????????\ndebug> ");
    // Here ip + 4 wraps round to 0, which must count as outside too.
    EXPECT_TRUE(ends_with(step(0xFFFFFFFC, &go_on), "\nFFFFFFFC: ????????  ????????\ndebug> "));
}

TEST_F(TracerTest, DebugModeStepsOnEmptyLineAndQuitsOnQOrEndOfInput) {
    load_program();
    vm.mode = 'd';
    // One line per step: the empty one goes on, "quit" stops by its first letter, and the third
    // step finds the input at its end.
    feed_stdin("\nquit\n");
    bool go_on = false;
    EXPECT_EQ(step(cod_base, &go_on), first_step);
    EXPECT_TRUE(go_on);
    step(cod_base, &go_on);
    EXPECT_FALSE(go_on);
    EXPECT_EQ(step(cod_base, &go_on), std::string(first_step) + "\n");  // end of input
    EXPECT_FALSE(go_on);
}

TEST_F(TracerTest, DumpCommandTakesAddressAndKeepsLength) {
    load_program();
    vm.mode = 'd';
    // Each of the first two commands is followed by two empty lines, one for the wait before word
    // 0 and one for the wait at "End...".
    feed_stdin("d 110000 2\n\n\nd 110008\n\n\nd\n\n");
    bool go_on = false;
    std::string out = step(cod_base, &go_on);
    EXPECT_TRUE(go_on);
    EXPECT_EQ(
        out.substr(std::strlen(first_step)),
        "adr=110000 len=2\nMachine code:\n...  0: 110000: 0021000F r0=\n  1: 110004: 00000005 \n"
        "End...\nEnd of code dump\n");
    // No length is given this time, so the 2 of the previous command still holds.
    out = step(cod_base, &go_on);
    EXPECT_EQ(
        out.substr(std::strlen(first_step)),
        "adr=110008 len=2\nMachine code:\n...  0: 110008: 0001010F r1=\n  1: 11000C: 00000001 \n"
        "End...\nEnd of code dump\n");
    // Without an address the whole program up to gcp is listed: 16 bytes, so 4 words, whatever the
    // kept length says.
    out = step(cod_base, &go_on);
    EXPECT_EQ(out.substr(std::strlen(first_step)),
              "adr=0 len=2\nMachine code:\n  0: 110000: 0021000F r0=\n  1: 110004: 00000005 \n"
              "  2: 110008: 0001010F r1=\n  3: 11000C: 00000001 \n");
    EXPECT_TRUE(go_on);
    EXPECT_EQ(rest_of_stdin(), "");
}

// 20 words: a wait, 16 lines, a wait, 4 lines, a last wait.
TEST_F(TracerTest, WholeProgramDumpWaitsBeforeEverySixteenWordsAndAtTheEnd) {
    vm.gcp = cod_base + 80;
    feed_stdin("1\n2\n3\n4\n");
    testing::internal::CaptureStdout();
    vm.dmpcode();
    std::string out = testing::internal::GetCapturedStdout();
    // The three waits took a line each.
    EXPECT_EQ(rest_of_stdin(), "4\n");
    EXPECT_EQ(out.substr(0, 14), "Machine code:\n");
    // Indexes are in hex: 13 is word 19, the last of the 20, at 110000 + 4 * 13 = 11004C.
    EXPECT_NE(out.find(" 13: 11004C: 00000000 \n"), std::string::npos);
    // The heading and 20 words; the waits add no newline.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 21);
}

TEST_F(TracerTest, AddressDumpOfNothingWaitsOnce) {
    // With no words there is no wait before a group, only the one at "End...", which takes "a".
    feed_stdin("a\nb\n");
    testing::internal::CaptureStdout();
    vm.dmpcodeadrlen(cod_base, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Machine code:\nEnd...\nEnd of code dump\n");
    EXPECT_EQ(rest_of_stdin(), "b\n");
}

TEST_F(TracerTest, AddressDumpOutsideVmMemoryAtEndOfInputGoesOn) {
    feed_stdin("");
    testing::internal::CaptureStdout();
    // 17 words make a second group begin at index 10 hex, address 40, so a wait at end of input
    // must return there as well.
    vm.dmpcodeadrlen(0, 17);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 40), "Machine code:\n...  0: 0: ???????? \n  1: ");
    EXPECT_TRUE(ends_with(out, "\n... 10: 40: ???????? \nEnd...\nEnd of code dump\n"));
}

TEST_F(TracerTest, AddressDumpHoldsAtMostTheWordsOfVmMemory) {
    feed_stdin("");
    testing::internal::CaptureStdout();
    // Taken literally, this length would print over 800 million lines.
    vm.dmpcodeadrlen(cod_base, 0x30110000);
    std::string out = testing::internal::GetCapturedStdout();
    char last_line[40];
    std::snprintf(last_line, sizeof last_line, "\n%X: %X: ", arena_size / 4 - 1,
                  cod_base + arena_size - 4);
    // The limit is the size of memory, not its end: counting from cod_base, the last words lie
    // outside and show as question marks.
    EXPECT_TRUE(ends_with(out, "???????? \nEnd...\nEnd of code dump\n"));
    EXPECT_NE(out.find(last_line), std::string::npos);
    // The three extra lines are the heading, "End..." and "End of code dump".
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), (long)arena_size / 4 + 3);
}

}  // namespace
