// The text streams beside the code words: what the text never changes, the
// runtime call sequence, local labels and jumps to labels. What the texts
// mean as machine code is checked by real assemblers (native_code_test.cpp).
#include <cstring>
#include "backend_fixture.h"

namespace {

// Lines of every kind of encoder: fixed texts, immediates and label loads,
// register moves, displacements, jumps, local labels, runtime calls.
const char *const sample_lines[] = {
    "r0=0",      "rA=@tab",  "r2=rC",    "r3=r0",   "r0=[rA+8]",    "[rA+1C]=r0",
    "r0=[rB++]", "bp @next", "bz rA",    "call rA", "code r0={r0}", "'r1=r0",
    "getchar",   "putchar",  "printhex", "rA=sva",  "intbios 21",   "exit",
};

using TemplatesTest = BackendTest;

// The text never changes the code words: with every stream closed each form
// appends the same words and writes nothing.
TEST_F(TemplatesTest, ClosedStreamsWriteNothingAndKeepTheWords) {
    for (const char *line : sample_lines) {
        SCOPED_TRACE(line);
        reset_state();
        write_source({line});
        codeptr end_open = pass(all_streams);
        std::vector<uint32_t> words_open = words_until(end_open);
        std::memset(vm.arena, 0, arena_size);
        codeptr end_closed = pass(no_streams);
        EXPECT_EQ(end_closed, end_open);
        EXPECT_EQ(words_until(end_closed), words_open);
        EXPECT_GT(end_closed, cod_base);
        EXPECT_EQ(files.tasm + files.intel + files.att + files.bytes, "");
    }
}

// The host-service call: exactly the twelve lines, the routine named in the
// sixth; the GNU streams get no runtime calls.
TEST_F(TemplatesTest, FopenWritesTheTwelveLineCallSequence) {
    write_source({"fopen"});
    pass(all_streams);
    stream_files b = bodies(files);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = b.tasm.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(b.tasm.substr(start, end - start));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], " mov [word ptr sdx],dx");
    EXPECT_EQ(lines[5], " lea bp,_f_fopen");
    EXPECT_EQ(lines[6], " call bp");
    EXPECT_EQ(lines[11], " mov di,[word ptr sdi]");
    EXPECT_EQ(b.intel + b.att + b.bytes, "");
}

// Each stream numbers its local labels itself, from l1, and only while it is
// open.
TEST_F(TemplatesTest, LocalLabelsCountPerOpenStream) {
    write_source({"bp rA", "bz rA"});
    pass(tasm_only);
    EXPECT_EQ(bodies(files, tasm_only).tasm,
              " cmp ax,0\n jl l1\n jmp si\nl1:\n cmp ax,0\n jne l2\n jmp si\nl2:\n");
    EXPECT_EQ(vm.assembly.label_asmi, 0);
    EXPECT_EQ(vm.assembly.label_asml, 0);

    pass(all_streams);
    stream_files b = bodies(files);
    EXPECT_EQ(b.tasm, " cmp ax,0\n jl l3\n jmp si\nl3:\n cmp ax,0\n jne l4\n jmp si\nl4:\n");
    EXPECT_EQ(b.intel, " cmp %ax,0\n jl l1\n jmp %si\nl1:\n cmp %ax,0\n jne l2\n jmp %si\nl2:\n");
    EXPECT_EQ(b.att, " cmp $0,%ax\n jl l1\n jmp *%si\nl1:\n cmp $0,%ax\n jne l2\n jmp *%si\nl2:\n");
}

// Jumps and calls to a label name it in the text and reach it in the VM.
TEST_F(TemplatesTest, BranchToLabelNamesItAndFixesTheDisplacement) {
    write_source({":top", "r0=r0-r1", "bp @top", "call @next", ":next", "ret"});
    codeptr end = two_passes(all_streams);
    stream_files b = bodies(files);
    EXPECT_EQ(b.tasm, "top:\n sub ax,dx\n cmp ax,0\n jge top\n call next\nnext:\n ret\n");
    EXPECT_EQ(
        b.bytes,
        "top:\n .byte 0x29, 0xD0\n .byte 0x3D, 0, 0\n jge top\n call next\nnext:\n .byte 0xC3\n");
    EXPECT_EQ(words_until(end), (std::vector<uint32_t>{0x00030001, 0x000C2FFF, 0xFFFFFFFD,
                                                       0x000D2FFF, 0, 0x000EFFFF}));
}

}  // namespace
