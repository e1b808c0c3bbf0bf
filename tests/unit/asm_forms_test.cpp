// Every instruction form and directive assembles to exactly its code words.
#include "vm_fixture.h"

namespace {

struct form_case {
    const char *line;
    std::vector<uint32_t> words;
};

void PrintTo(const form_case &c, std::ostream *os) { *os << c.line; }

class AsmForms : public VmTest, public ::testing::WithParamInterface<form_case> {};

TEST_P(AsmForms, AssemblesToItsCodeWords) {
    const form_case &c = GetParam();
    testing::internal::CaptureStdout();
    codeptr end = assemble({c.line});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "") << c.line;
    EXPECT_EQ(words_until(end), c.words) << c.line;
}

const form_case form_cases[] = {
    {"r0=1F", {0x0021000F, 0x1F}},
    {"r1=FFFFFFFF", {0x0001010F, 0xFFFFFFFF}},
    {"rA=100", {0x00210A0F, 0x100}},
    {"rA=sva", {0x00310A0F}},
    {"code r0={r0}", {0x0101000F}},
    {"code r1={r0}", {0x0101010F}},
    {"code rA={r0}", {0x01010A0F}},
    {"r5=rE", {0x0001050E}},
    {"r5=r0", {0x00010500}},
    {"r1=r1", {0x00010101}},
    {"r1=rF", {0x0001010F}},  // the immediate load's word: cannot be a move
    {"'r1=r0", {0x01010100}},
    {"r0=[rA]", {0x0001001A}},
    {"rA=[rA]", {0x00010A1A}},
    {"r0=byte[rA]", {0x0001002A}},
    {"[rA]=r0", {0x00011A00}},
    {"byte[rA]=r0", {0x00012A00}},
    {"r0=[rA+8]", {0x0001009A, 8}},
    {"[rA+8]=r0", {0x00019A00, 8}},
    {"r0=[rA+]", {0x0001009A, 0}},  // a missing displacement is 0
    {"r0=[rB++]", {0x0001005B}},
    {"r1=[rB++]", {0x0001015B}},
    {"rA=[rB++]", {0x00010A5B}},
    {"[--rB]=r0", {0x00013B00}},
    {"[--rB]=r1", {0x00013B01}},
    {"[rC++]=r0", {0x00015C00}},
    {"r0=r0+r1", {0x00020001}},
    {"r0 = r0 - r1", {0x00030001}},
    {"r0=r0*r1", {0x00040001}},
    {"asr r0", {0x000700FF}},
    {"r0=r0&r1", {0x00080001}},
    {"r0=r0^r1", {0x00090001}},
    {"bp rA", {0x000C0AFF}},
    {"bz rA", {0x000C0BFF}},
    {"call rA", {0x000D0AFF}},
    {"callext rA", {0x000FFF0A}},
    {"beginf", {0x000E0001}},
    {"endf", {0x000E0002}},
    {"ret", {0x000EFFFF}},
    {"ret5", {0x000EFFFF}},  // digits split off as an ignored operand
    {"getchar", {0x001000FF}},
    {"intbios 21", {0x0017FF0F, 0x21}},
    {"intbios", {0x0017FF0F, 0}},
    {"putchar", {0x0011FF00}},
    {"scanhex", {0x001200FF}},
    {"printhex", {0x0015FF00}},
    {"getword", {0x001300FF}},
    {"fopen", {0x00310001}},
    {"fclose", {0x00320000}},
    {"fgetc", {0x00330000}},
    {"fputc", {0x00340001}},
    {"getprocadr", {0x00180001}},
    {"setbradr", {0x00140000}},
    {"dumpcode", {0x0016FFFF}},
    {"calldummy", {0x000FFF0F, 0xFFF00000}},
    {"dummyprint", {0x000FFF0F, 0xFFF00004}},
    {"initqel", {0x0019FFFF}},
    {"sscandec", {0x001A00FF}},
    {"printdec", {0x001BFF00}},
    {"exit", {0x00FFFFFF}},
    {"r0 = [ rA ]   % comment", {0x0001001A}},
    {"", {}},
    {"% only a comment", {}},
    {"rem anything at all", {}},
    {"12 34", {}},  // operands only: an empty form
    {"dw 12345678", {0x12345678}},
};
INSTANTIATE_TEST_SUITE_P(Table, AsmForms, ::testing::ValuesIn(form_cases));

class InvalidForms : public VmTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(InvalidForms, AreReportedAndAppendNothing) {
    std::string line = std::string(GetParam()) + "\n";
    testing::internal::CaptureStdout();
    codeptr end = vm.compile_string(cod_base, line.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Invalid instruction <" + line + ">\n");
    EXPECT_EQ(end, cod_base);
}

const char *const invalid_lines[] = {
    "r0=[rB]",    // only rA addresses "r=[r]"
    "[rA+4]=r1",  // only r0 is stored with a displacement
    "r2=5",       // no immediate load into r2
    "r0=r1+r1",   // arithmetic is r0=r0 op r1 only
    "bp r0",
    "remark",  // no blank after "rem": an ordinary, unknown line
    "mov ax,bx",
    "r0=123456789A",      // an operand run of ten characters
    "1 2 3 4 5 6 7 8 9",  // nine operands
    ":",                  // a label without a name
    "r0=@",               // "@" without a name
    "endcode",            // no block is open
    "code r0={r1}",       // only r0 is appended as a value
    "rA=[rA+4]",          // only r0 is loaded with a displacement
    "[--rB]=r2",          // only r0 and r1 are pushed
    "r1=byte[rA]",
    "callext r0",
    "asr r1",
};
INSTANTIATE_TEST_SUITE_P(Table, InvalidForms, ::testing::ValuesIn(invalid_lines));

TEST_F(VmTest, DataDirectivesMovePositionByBytes) {
    codeptr end = assemble({"db 41", "r0=r0+r1", "res 10", "align 4", "ret"});
    EXPECT_EQ(vm.load8(cod_base), 0x41);
    EXPECT_EQ(vm.load32(cod_base + 1), 0x00020001u);  // an instruction at an odd address
    EXPECT_EQ(vm.load32(cod_base + 5 + 16), 0x000EFFFFu);
    EXPECT_EQ(end, cod_base + 5 + 16 + 4);
}

TEST_F(VmTest, BranchesResolveBackwardAndForward) {
    codeptr end = assemble({
        ":top",
        "r0=r0+r1",
        "r0=r0+r1",
        "r0=r0+r1",  // top is three words back
        "bp @top",
        "bz @next",
        ":next",
        "call @later",
        "ret",
        ":later",
        "ret",
        "bz @self",
    });
    std::vector<uint32_t> w = words_until(end);
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(w[3], 0x000C2FFFu);
    EXPECT_EQ(w[4], 0xFFFFFFFBu);  // -5
    EXPECT_EQ(w[6], 0u);           // to the word right after the operand
    EXPECT_EQ(w[8], 1u);           // forward over one "ret"
    // A jump to a numeric target takes it as an absolute address.
    EXPECT_EQ(assemble({"bz 110000"}), cod_base + 8);
    EXPECT_EQ(vm.load32(cod_base + 4), 0xFFFFFFFEu);  // a branch to itself
}

TEST_F(VmTest, UndefinedLabelIsZeroWithoutMessage) {
    testing::internal::CaptureStdout();
    codeptr end = assemble({"r0=@nowhere"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(words_until(end), (std::vector<uint32_t>{0x0021000F, 0}));
}

TEST_F(VmTest, LabelValueIsItsAddressAndFirstDefinitionWins) {
    codeptr end = assemble({"r0=@here", ":here", "rA=@here", ":here", "ret"});
    std::vector<uint32_t> w = words_until(end);
    EXPECT_EQ(w[1], cod_base + 8);
    EXPECT_EQ(w[3], cod_base + 8);
}

// A name of 32 characters or more keeps its first 31; a reference counts
// the same 31.
TEST_F(VmTest, LongLabelNamesKeepThirtyOneCharacters) {
    const std::string name = "averyveryveryveryveryverylonglabelnamexyz";
    codeptr end = assemble({"ret", ":" + name, "r0=@" + name + "w", "r1=@" + name.substr(0, 30)});
    std::vector<uint32_t> w = words_until(end);
    EXPECT_EQ(std::string(vm.assembly.label[0].name), name.substr(0, 31));
    EXPECT_EQ(w[2], cod_base + 4);
    EXPECT_EQ(w[4], 0u);  // 30 characters are another name
}

TEST_F(VmTest, CodeBlockCountsItsWords) {
    codeptr end =
        assemble({"code", "r0=r0+r1", "r0=r0+r1", "r0=r0+r1", "endcode", "code", "endcode"});
    EXPECT_EQ(words_until(end), (std::vector<uint32_t>{0x000E0000, 3, 0x00020001, 0x00020001,
                                                       0x00020001, 0x000E0000, 0}));
}

TEST_F(VmTest, DefwordLaysHeaderAndLinksChain) {
    codeptr p = assemble({"defword DUP", "ret", "defword SWAP"});
    const vmaddr dup = cod_base, swap = cod_base + 28;
    EXPECT_EQ(vm.load32(dup + 0), 0u);
    EXPECT_EQ(vm.load32(dup + 4), dup + 24);
    EXPECT_EQ(vm.load32(dup + 8), 0u);
    EXPECT_EQ(vm.load32(dup + 12), 0u);
    EXPECT_EQ(vm.load32(dup + 16), dup + 20);
    EXPECT_EQ(std::string((const char *)vm.vm_ptr(dup + 20, 4, "read")), "DUP");
    EXPECT_EQ(vm.load32(dup + 24), 0x000EFFFFu);
    EXPECT_EQ(vm.load32(swap + 0), dup);
    EXPECT_EQ(vm.load32(swap + 4), swap + 28);  // two name words
    EXPECT_EQ(p, swap + 28);
    EXPECT_EQ(vm.load32(sva_base + 4), swap);
    EXPECT_EQ(vm.findword("DUP"), dup);
}

// Limits of the tables: both passes add their label definitions to one
// table, so 127 labels fit and the 128th fails (in the second pass); code
// may end one word short of the end of code memory.
TEST_F(VmTest, LabelAndCodeLimits) {
    const std::string letters = "ghijklmnopqrstuvwxyz";
    std::vector<std::string> lines;
    for (int i = 0; i < 127; i++)
        lines.push_back(std::string(":l") + letters[i / 20] + letters[i % 20]);
    testing::internal::CaptureStdout();
    assemble(lines);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(vm.assembly.nlab, 254);
    lines.push_back(":last");
    reset_machine();
    testing::internal::CaptureStdout();
    EXPECT_EQ(halt_status([&] { assemble(lines); }), status_failure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too much labels\n");

    EXPECT_EQ(assemble({"res 7CF8", "ret"}), cod_end - 4);
    for (const char *last : {"ret", "r0=1"}) {
        reset_machine();
        testing::internal::CaptureStdout();
        const char *res = std::string(last) == "ret" ? "res 7CFC" : "res 7CF8";
        EXPECT_EQ(halt_status([&] { assemble({res, last}); }), status_failure) << res << last;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Code overflow\n");
    }
}

TEST_F(VmTest, AsciiAndUnicodeLines) {
    codeptr p = vm.compile_string(cod_base, "ascii Hi there\n");
    EXPECT_EQ(p, cod_base + 9);
    EXPECT_EQ(std::string((const char *)vm.vm_ptr(cod_base, 9, "read")), "Hi there");
    p = vm.compile_string(cod_base, "unicode AB\n");
    EXPECT_EQ(p, cod_base + 6);
    const unsigned char want[6] = {'A', 0, 'B', 0, 0, 0};
    EXPECT_EQ(std::memcmp(vm.vm_ptr(cod_base, 6, "read"), want, 6), 0);
    // A carriage return before the line feed stays in the text; a last line
    // without a line end keeps its last character.
    EXPECT_EQ(vm.compile_string(cod_base, "ascii ab\r\n"), cod_base + 4);
    EXPECT_EQ(vm.load8(cod_base + 2), '\r');
    EXPECT_EQ(vm.compile_string(cod_base, "ascii ab"), cod_base + 3);
}

}  // namespace
