// Code blocks: the fill instruction with its word count in the VM, the call
// of _fillmem with a byte count between numbered labels in TASM.
#include "backend_fixture.h"

namespace {

using BlocksTest = BackendTest;

TEST_F(BlocksTest, SecondPassNumbersBlocksFromKPlusOne) {
    write_source({"code", "r0=r0+r1", "endcode", "code", "endcode", "ret"});
    codeptr end = two_passes(tasm_only);
    EXPECT_EQ(bodies(files, tasm_only).tasm,
              " lea bp,_fillmem\n call bp\n db b3-a3\na3:\n add ax,dx\nb3:\n"
              " lea bp,_fillmem\n call bp\n db b4-a4\na4:\nb4:\n"
              " ret\n");
    // The second block is empty: count 0.
    EXPECT_EQ(words_until(end),
              (std::vector<uint32_t>{0x000E0000, 1, 0x00020001, 0x000E0000, 0, 0x000EFFFF}));
    EXPECT_EQ(vm.assembly.ncode, 4);
}

TEST_F(BlocksTest, CountIsTheNumberOfBlockWords) {
    write_source({"code", "r0=r0+r1", "r0=r0-r1", "ret", "endcode", "code", "r0=5", "endcode"});
    codeptr end = pass(no_streams);
    EXPECT_EQ(words_until(end), (std::vector<uint32_t>{0x000E0000, 3, 0x00020001, 0x00030001,
                                                       0x000EFFFF, 0x000E0000, 2, 0x0021000F, 5}));
    EXPECT_EQ(vm.assembly.ncode, 2);
}

// A block left open at the end of the source does not carry over into the
// next pass: both passes compile the same words, so the labels agree.
TEST_F(BlocksTest, UnclosedBlockDoesNotCarryIntoTheNextPass) {
    write_source({"code", "r0=r0+r1", ":here", "bp @here"});
    codeptr end = two_passes(tasm_only);
    EXPECT_EQ(
        bodies(files, tasm_only).tasm,
        " lea bp,_fillmem\n call bp\n db b2-a2\na2:\n add ax,dx\nhere:\n cmp ax,0\n jge here\n");
    EXPECT_EQ(words_until(end),
              (std::vector<uint32_t>{0x000E0000, 0, 0x00020001, 0x000C2FFF, 0xFFFFFFFE}));
    EXPECT_EQ(vm.assembly.ncode, 2);
}

}  // namespace
