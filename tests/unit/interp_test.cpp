// The interpreter: each program runs from the start of code memory until its
// outermost "ret" and leaves the effect shown.
#include "vm_fixture.h"

namespace {

// Runs small assembled programs on a machine and checks the registers, code memory and printed
// output they leave. Every test goes through run(), which assembles source lines, interprets them
// and hands back what was printed, while registers and memory stay in vm for the test to inspect.
// Single-instruction effects sit in a table that drives one parameterized test; block copying,
// code generation, branch patching, unknown words, return stack depth and printing have tests of
// their own. A second run within a test needs reset_machine() first.
struct run_result {
    std::string out;
};

// Capture starts only after assembly, so the returned text holds just what the run printed.
run_result run(const std::vector<std::string> &lines) {
    codeptr end = assemble(lines);
    vm.gcp = end;
    testing::internal::CaptureStdout();
    vm.interp_debug('r');
    return {testing::internal::GetCapturedStdout()};
}

// The outermost "ret" finds the return stack empty and prints this, so it marks a normal ending
// here, not a failure.
const std::string underflow = "\nstack underflow\n";

struct reg_case {
    const char *what;
    std::vector<std::string> program;
    int reg_index;
    uint32_t value;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const reg_case &c, std::ostream *os) { *os << c.what; }

class InterpRegisters : public VmTest, public ::testing::WithParamInterface<reg_case> {};

TEST_P(InterpRegisters, LeavesRegister) {
    const reg_case &c = GetParam();
    std::vector<std::string> program = c.program;
    // Cases ending in ":t" branch to this "ret"; in those with data after their own "ret" it is
    // never reached.
    program.push_back("ret");
    run_result r = run(program);
    // Exact equality also catches an instruction reported as not implemented on the way.
    EXPECT_EQ(r.out, underflow) << c.what;
    EXPECT_EQ(vm.reg[c.reg_index].u, c.value) << c.what;
}

// Numbers in the programs are hexadecimal. Displacements are cut toward zero to a multiple of 4,
// so -7 gives -4, not -8; asr rounds down instead, so -3 gives -2. Branch cases expect r1 to be 0
// when "r1=1" was jumped over.
const reg_case reg_cases[] = {
    {"move between any registers", {"r0=7", "r5=r0", "rE=r5", "r2=rE"}, 2, 7},
    {"add wraps", {"r0=FFFFFFFF", "r1=2", "r0=r0+r1"}, 0, 1},
    {"subtract", {"r0=5", "r1=7", "r0=r0-r1"}, 0, 0xFFFFFFFE},
    {"multiply keeps the low half", {"r0=10000", "r1=10001", "r0=r0*r1"}, 0, 0x00010000},
    {"and", {"r0=FF0F", "r1=0FF0", "r0=r0&r1"}, 0, 0x0F00},
    {"xor", {"r0=FF0F", "r1=0FF0", "r0=r0^r1"}, 0, 0xF0FF},
    {"asr keeps the sign", {"r0=80000000", "asr r0"}, 0, 0xC0000000},
    {"asr of -3", {"r0=FFFFFFFD", "asr r0"}, 0, 0xFFFFFFFE},
    {"byte load sign-extends", {"rA=@b", "r0=byte[rA]", "ret", ":b", "db E9"}, 0, 0xFFFFFFE9},
    {"displacement 7 acts as 4", {"rA=@t", "r0=[rA+7]", "ret", ":t", "dw 1", "dw 2"}, 0, 2},
    {"displacement -7 acts as -4",
     {"rA=@u", "r0=[rA+FFFFFFF9]", "ret", ":t", "dw 1", ":u", "dw 2"},
     0,
     1},
    {"displaced store", {"rA=@t", "r0=9", "[rA+4]=r0", "r0=[rA+4]", "ret", ":t", "res 8"}, 0, 9},
    {"push and pop", {"r0=5", "[--rB]=r0", "r1=6", "[--rB]=r1", "r0=[rB++]", "r1=[rB++]"}, 1, 5},
    {"stack grows downward from code memory", {"[--rB]=r0"}, RB, cod_base - 4},
    {"rA=sva reaches sva[1] at +4",
     {"rA=sva", "r0=1234", "[rA+4]=r0", "r0=0", "r0=[rA+4]"},
     0,
     0x1234},
    {"bz rA taken on zero", {"rA=@t", "r0=0", "bz rA", "r1=1", ":t"}, 1, 0},
    {"bz rA not taken", {"rA=@t", "r0=5", "bz rA", "r1=1", ":t"}, 1, 1},
    {"bp rA taken on zero", {"rA=@t", "r0=0", "bp rA", "r1=1", ":t"}, 1, 0},
    {"bp not taken on negative", {"r0=FFFFFFFF", "bp @t", "r1=1", ":t"}, 1, 1},
    {"call and return", {"call @sub", "r2=r0", "ret", ":sub", "r0=3", "ret"}, 2, 3},
    {"intbios skips its operand", {"r0=4", "intbios 21"}, 0, 4},
    {"word store and load through rA",
     {"rA=@t", "r0=5A", "[rA]=r0", "r0=0", "r0=[rA]", "ret", ":t", "dw 0"},
     0,
     0x5A},
    {"byte store keeps the other bytes",
     {"rA=@t", "r0=1234", "byte[rA]=r0", "r0=[rA]", "ret", ":t", "dw AABBCCDD"},
     0,
     0xAABBCC34},
    {"rA=[rA] follows a pointer",
     {"rA=@p", "rA=[rA]", "r0=[rA]", "ret", ":p", "dw @q", ":q", "dw 77"},
     0,
     0x77},
    {"pop into rA", {"r0=@t", "[--rB]=r0", "rA=[rB++]", "r0=[rA]", "ret", ":t", "dw 66"}, 0, 0x66},
    {"[rC++]=r0 steps rC by a word", {"rC=rB", "r0=9", "[rC++]=r0"}, RC, cod_base + 4},
    {"bz taken on zero", {"r0=0", "bz @t", "r1=1", ":t"}, 1, 0},
    {"bz not taken", {"r0=1", "bz @t", "r1=1", ":t"}, 1, 1},
    {"bp taken on zero", {"r0=0", "bp @t", "r1=1", ":t"}, 1, 0},
    {"endf returns like ret", {"call @s", "r2=r0", "ret", ":s", "r0=3", "endf"}, 2, 3},
    {"beginf, getprocadr and initqel change nothing",
     {"r0=5", "beginf", "getprocadr", "initqel"},
     0,
     5},
    {"calldummy goes on after its operand", {"calldummy", "r1=1"}, 1, 1},
    {"callext rA reaches a host routine", {"rA=FFF00000", "callext rA", "r1=1"}, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Table, InterpRegisters, ::testing::ValuesIn(reg_cases));

// rB starts at cod_base, so "rC=rB" makes the forms write over the start of the program, which has
// already run. Three constant loads of two words each, with r0's 5 as operand, and a one-word move
// make 7 words, or 28 bytes.
TEST_F(VmTest, CompileFormsAppendAtRc) {
    run({"rC=rB", "r0=5", "code r0={r0}", "code r1={r0}", "code rA={r0}", "'r1=r0", "ret"});
    std::vector<uint32_t> want = {0x0021000F, 5, 0x0001010F, 5, 0x00210A0F, 5, 0x00010100};
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(vm.load32(cod_base + 4 * i), want[i]) << i;
    EXPECT_EQ(vm.reg[RC].u, cod_base + 28);
}

TEST_F(VmTest, BlockCopyRunsTheCopiedCode) {
    // Copy a block to the free memory behind the program, then call it.
    run({"rA=@area", "rC=rA", "code", "r0=2A", "ret", "endcode", "call rA", "r2=r0", "ret", ":area",
         "res 20"});
    EXPECT_EQ(vm.reg[R2].u, 0x2Au);
    // "r0=2A" takes two words and "ret" one: 12 bytes copied.
    EXPECT_EQ(vm.reg[RC].u, vm.reg[RA].u + 12);
}

// rA holds the branch's address and r0 its new target. r1 tells the paths apart: 1 if the branch
// falls through, 2 at the patched target, 3 at the assembled one.
TEST_F(VmTest, SetbradrMakesBranchReachTarget) {
    run({"rA=@br", "r0=@target", "setbradr", "r0=0", ":br", "bz @wrong", "r1=1", "ret", ":target",
         "r1=2", "ret", ":wrong", "r1=3", "ret"});
    EXPECT_EQ(vm.reg[R1].u, 2u);
}

TEST_F(VmTest, UnknownWordsAreReportedAndSkipped) {
    run_result r = run({"dw 12345678", "dw 00011F00", "dw 000600FF", "r1=1", "ret"});
    EXPECT_EQ(r.out, "Instruction 12345678 not implemented\nInstruction 11F00 not implemented\n"
                     "Instruction 600FF not implemented\n" +
                         underflow);
    EXPECT_EQ(vm.reg[R1].u, 1u);
}

// The last word shows that zero still prints one digit.
TEST_F(VmTest, UnknownWordsAreWrittenInHexWithoutLeadingZeros) {
    run_result r = run({"dw 9ABCDEF0", "dw 0ABCDEF1", "dw 00FEDCBA", "dw 0000BEEF", "dw 00000010",
                        "dw 00000001", "dw 00000000", "ret"});
    EXPECT_EQ(r.out, "Instruction 9ABCDEF0 not implemented\nInstruction ABCDEF1 not implemented\n"
                     "Instruction FEDCBA not implemented\nInstruction BEEF not implemented\n"
                     "Instruction 10 not implemented\nInstruction 1 not implemented\n"
                     "Instruction 0 not implemented\n" +
                         underflow);
}

TEST_F(VmTest, ReturnStackHoldsThousandCalls) {
    // Recursion 1000 deep succeeds; the 1001st call overflows.
    run_result r =
        run({"r0=3E9", ":again", "r1=1", "r0=r0-r1", "bz @deep", "call @again", ":deep", "ret"});
    // r0 starts at 3E9, which is 1001, and drops before each test for zero, so exactly 1000 calls
    // nest and all return.
    EXPECT_EQ(vm.sp, 0);
    EXPECT_EQ(r.out, underflow);
    reset_machine();
    run_result over = run({":again", "call @again"});
    EXPECT_EQ(over.out, "\nstack overflow\n");
    // The refused call leaves the 1000 entries in place.
    EXPECT_EQ(vm.sp, 1000);
    EXPECT_EQ(vm.run_status, status_failure);
}

// Each number is printed with a blank on both sides, hence two between 1F and -1, while putchar
// adds none. sscandec stops at the "x".
TEST_F(VmTest, PrintingServices) {
    run_result r = run({"r0=1F", "printhex", "r0=FFFFFFFF", "printdec", "r0=41", "putchar", "rA=@n",
                        "r0=rA", "sscandec", "printdec", "ret", ":n", "ascii -42x"});
    EXPECT_EQ(r.out, " 1F  -1 A -42 " + underflow);
}

}  // namespace
