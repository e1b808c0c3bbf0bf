// The four text streams as whole files, opened through compile_file's
// parameters: opening text, each line's text, closing text. Line directives
// write to the TASM stream only.
#include "backend_fixture.h"

namespace {

using StreamsTest = BackendTest;

TEST_F(StreamsTest, CompileFileWritesEveryOpenStreamCompletely) {
    write_source({":top", "r0=@top", "r1=r0", "bp rA", "bz @top", "tasm  nop", "ascii Hi",
                  "align 4", "res 2", "ret"});
    two_passes(all_streams);
    EXPECT_EQ(files.tasm, std::string(tasm_prologue_text) +
                              "top:\n lea ax,[top]\n mov dx,ax\n"
                              " cmp ax,0\n jl l1\n jmp si\nl1:\n cmp ax,0\n je top\n"
                              " nop\n\n db \"Hi\",0\n align 4\n db 02h dup (0)\n ret\n"
                              "main endp\nend start\n");
    EXPECT_EQ(files.intel, std::string(intel_prologue_text) +
                               "top:\n lea %ax,[top]\n mov %dx,%ax\n"
                               " cmp %ax,0\n jl l1\n jmp %si\nl1:\n cmp %ax,0\n je top\n"
                               " .align 4\n .space 0x2, 0\n ret\n");
    EXPECT_EQ(files.att, std::string(att_prologue_text) +
                             "top:\n lea (top),%ax\n mov %ax,%dx\n"
                             " cmp $0,%ax\n jl l1\n jmp *%si\nl1:\n cmp $0,%ax\n je top\n"
                             " .align 4\n .space 0x2, 0\n ret\n\n");
    EXPECT_EQ(files.bytes,
              std::string(bytes_prologue_text) +
                  "top:\n .byte 0xB8\n .word top-main\n .byte 0x8B, 0xD0\n"
                  " .byte 0x3D, 0, 0, 0x7C, 2, 0xFF, 0xE6\n .byte 0x3D, 0, 0\n je top\n"
                  " .align 4\n .space 0x2, 0\n .byte 0xC3\n");
}

// Each stream is opened only when it is given a name; the first pass of qel
// writes no file.
TEST_F(StreamsTest, StreamsWithoutNameStayClosed) {
    write_source({"r0=r0+r1"});
    pass({false, true, false, true});
    stream_files b = bodies(files, {false, true, false, true});
    EXPECT_EQ(b.intel, " add %ax,%dx\n");
    EXPECT_EQ(b.bytes, " .byte 0x01, 0xD0\n");
    EXPECT_EQ(vm.assembly.f_tasm, nullptr);
}

// A numeric immediate is the VM value in full, past 16 bits too (the DOS
// build writes its low 16 bits: tests/int16/immediates_test.cpp).
TEST_F(StreamsTest, NumericImmediatesAreWrittenInFull) {
    write_source({"r0=12345"});
    pass(tasm_only);
    EXPECT_EQ(bodies(files, tasm_only).tasm, " mov ax,012345h\n");
}

}  // namespace
