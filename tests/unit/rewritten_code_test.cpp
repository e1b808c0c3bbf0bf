// Code that VM code rewrites runs as its new words: the subroutine "sub" runs
// once (r2 = r0 = 5, kept in r3), is changed by a store, and runs again.
#include "vm_fixture.h"

namespace {

struct rewrite_case {
    const char *what;
    std::vector<std::string> rewrite;  // lines between the two calls
    std::string out;                   // output before the final underflow
    uint32_t r2;                       // r2 after the second call
};

void PrintTo(const rewrite_case &c, std::ostream *os) { *os << c.what; }

class RewrittenCode : public VmTest, public ::testing::WithParamInterface<rewrite_case> {};

TEST_P(RewrittenCode, RunsTheNewWords) {
    const rewrite_case &c = GetParam();
    std::vector<std::string> program = {"r0=5", "r1=7", "call @sub", "r3=r2"};
    program.insert(program.end(), c.rewrite.begin(), c.rewrite.end());
    for (const char *line : {"r1=7", "call @sub", "ret", ":pad", "dw 0", ":sub", "r2=r0", "ret"})
        program.push_back(line);
    assemble(program);
    testing::internal::CaptureStdout();
    vm.interp_debug('r');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out + "\nstack underflow\n");
    EXPECT_EQ(vm.reg[3].u, 5u);
    EXPECT_EQ(vm.reg[R2].u, c.r2);
}

// "r2=r0" is 00010200 (bytes 00 02 01 00); "r2=r1" is 00010201.
const rewrite_case rewrite_cases[] = {
    {"word store over the instruction", {"rA=@sub", "r0=00010201", "[rA]=r0"}, "", 7},
    {"byte store into its last byte makes an unknown word",
     {"r0=@sub", "r1=3", "r0=r0+r1", "rA=r0", "r0=1", "byte[rA]=r0"},
     "Instruction 1010200 not implemented\n",
     5},
    {"word store that ends in its first byte",
     {"r0=@pad", "r1=1", "r0=r0+r1", "rA=r0", "r0=01000000", "[rA]=r0"},
     "",
     7},
    {"block copy over it", {"rA=@sub", "rC=rA", "code", "r2=r1", "ret", "endcode"}, "", 7},
    // sub becomes "r1=r0": a stale "r2=r0" would leave r2 = 9.
    {"compile form over it", {"rA=@sub", "rC=rA", "'r1=r0", "r0=9"}, "", 5},
};
INSTANTIATE_TEST_SUITE_P(Table, RewrittenCode, ::testing::ValuesIn(rewrite_cases));

}  // namespace
