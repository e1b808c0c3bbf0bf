// The x86 text that each source form writes to the four streams, and the code
// words it appends whether or not a stream is open.
#include <cstring>
#include "backend_fixture.h"

namespace {

struct form_text {
    const char *line;
    std::string tasm, intel, att, bytes;
};

const std::string none;   // nothing written to the stream

// Every form, with the texts of the four streams.
const std::vector<form_text> form_texts = {
    // Immediate loads: numbers, and labels (an undefined label is 0).
    {"r0=0", " mov ax,00h\n", " mov %ax,0x0\n", " mov $0x0,%ax\n", " .byte 0xB8, 0x0, 0x0\n"},
    {"r1=1F", " mov dx,01Fh\n", " mov %dx,0x1F\n", " mov $0x1F,%dx\n", " .byte 0xBA, 0x1F, 0x0\n"},
    {"rA=1234", " mov si,01234h\n", " mov %si,0x1234\n", " mov $0x1234,%si\n", " .byte 0xBE, 0x34, 0x12\n"},
    // A value past 16 bits is printed in full (the DOS build's int keeps
    // only its low 16 bits: tests/int16).
    {"r0=12345", " mov ax,012345h\n", " mov %ax,0x12345\n", " mov $0x12345,%ax\n", " .byte 0xB8, 0x45, 0x23\n"},
    {"r0=@tab", " lea ax,[tab]\n", " lea %ax,[tab]\n", " lea (tab),%ax\n", " .byte 0xB8\n .word tab-main\n"},
    {"r1=@tab", " lea dx,[tab]\n", " lea %dx,[tab]\n", " lea (tab),%dx\n", " .byte 0xBA\n .word tab-main\n"},
    {"rA=@tab", " lea si,[tab]\n", " lea %si,[tab]\n", " lea (tab),%si\n", " .byte 0xBE\n .word tab-main\n"},
    // Register moves: bytes 8B with ModR/M C0 + 8 x destination + source.
    {"r1=r0", " mov dx,ax\n", " mov %dx,%ax\n", " mov %ax,%dx\n", " .byte 0x8B, 0xD0\n"},
    {"r2=rC", " mov cx,di\n", " mov %cx,%di\n", " mov %di,%cx\n", " .byte 0x8B, 0xCF\n"},
    {"rA=r9", " mov si,bp\n", " mov %si,%bp\n", " mov %bp,%si\n", " .byte 0x8B, 0xF5\n"},
    {"rD=rB", " mov sp,bx\n", " mov %sp,%bx\n", " mov %bx,%sp\n", " .byte 0x8B, 0xE3\n"},
    // Moves that name a register without an x86 counterpart: a comment only.
    {"r3=r0", "; r3=r0: no x86 counterpart\n", "# r3=r0: no x86 counterpart\n",
     "# r3=r0: no x86 counterpart\n", "# r3=r0: no x86 counterpart\n"},
    {"r0=r8", "; r0=r8: no x86 counterpart\n", "# r0=r8: no x86 counterpart\n",
     "# r0=r8: no x86 counterpart\n", "# r0=r8: no x86 counterpart\n"},
    {"rE=rA", "; rE=rA: no x86 counterpart\n", "# rE=rA: no x86 counterpart\n",
     "# rE=rA: no x86 counterpart\n", "# rE=rA: no x86 counterpart\n"},
    {"r0=rE", "; r0=rE: no x86 counterpart\n", "# r0=rE: no x86 counterpart\n",
     "# r0=rE: no x86 counterpart\n", "# r0=rE: no x86 counterpart\n"},
    // Memory access.
    {"r0=[rA]", " mov ax,[si]\n", " mov %ax,[%si]\n", " mov (%si),%ax\n", " .byte 0x8B, 0x04\n"},
    {"rA=[rA]", " mov si,[si]\n", " mov %si,[%si]\n", " mov (%si),%si\n", " .byte 0x8B, 0x34\n"},
    {"[rA]=r0", " mov [si],ax\n", " mov [%si],%ax\n", " mov %ax,(%si)\n", " .byte 0x89, 0x04\n"},
    {"r0=byte[rA]", " mov al,[byte ptr si]\nmov ah,0\n", none, none, " .byte 0x8A, 0x04, 0xB4, 0x00\n"},
    {"byte[rA]=r0", " mov [byte ptr si],al\n", none, none, " .byte 0x88, 0x04\n"},
    {"r0=[rA+8]", " mov ax,[si+08h]\n", " mov %ax,[%si+0x8]\n", " mov (%si+0x8),%ax\n",
     " .byte 0x8B, 0x44, 0x8\n"},
    {"[rA+1C]=r0", " mov [si+01Ch],ax\n", " mov [%si+0x1C],%ax\n", " mov %ax,(%si+0x1C)\n",
     " .byte 0x89, 0x44, 0x1C\n"},
    {"r0=[rB++]", " mov ax,[bx]\n add bx,2\n", none, none, none},
    {"r1=[rB++]", " mov dx,[bx]\n add bx,2\n", none, none, none},
    {"rA=[rB++]", " mov si,[bx]\n add bx,2\n", none, none, none},
    {"[--rB]=r0", " sub bx,2\n mov [bx],ax\n", none, none, none},
    {"[--rB]=r1", " sub bx,2\n mov [bx],dx\n", none, none, none},
    {"[rC++]=r0", " mov [di],ax\n inc di\n", none, none, none},
    // Arithmetic.
    {"r0=r0+r1", " add ax,dx\n", " add %ax,%dx\n", " add %dx,%ax\n", " .byte 0x01, 0xD0\n"},
    {"r0=r0-r1", " sub ax,dx\n", " sub %ax,%dx\n", " sub %dx,%ax\n", " .byte 0x29, 0xD0\n"},
    {"r0=r0*r1", " mul dx\n", " mul %dx\n", " mul %dx\n", " .byte 0xF7, 0xE2\n"},
    {"r0=r0&r1", " and ax,dx\n", " and %ax,%dx\n", " and %dx,%ax\n", " .byte 0x21, 0xD0\n"},
    {"r0=r0^r1", " xor ax,dx\n", " xor %ax,%dx\n", " xor %dx,%ax\n", " .byte 0x31, 0xD0\n"},
    {"asr r0", " sar ax,1\n", none, none, none},
    // Control flow.
    {"bp @next", " cmp ax,0\n jge next\n", " cmp %ax,0\n jge next\n", " cmp %ax,0\n jge next\n",
     " .byte 0x3D, 0, 0\n jge next\n"},
    {"bz @done", " cmp ax,0\n je done\n", " cmp %ax,0\n je done\n", " cmp %ax,0\n je done\n",
     " .byte 0x3D, 0, 0\n je done\n"},
    {"call @sub", " call sub\n", " call sub\n", " call sub\n", " call sub\n"},
    {"bp rA", " cmp ax,0\n jl l1\n jmp si\nl1:\n", " cmp %ax,0\n jl l1\n jmp %si\nl1:\n",
     " cmp %ax,0\n jl l1\n jmp *%si\nl1:\n", " .byte 0x3D, 0, 0, 0x7C, 2, 0xFF, 0xE6\n"},
    {"bz rA", " cmp ax,0\n jne l1\n jmp si\nl1:\n", " cmp %ax,0\n jne l1\n jmp %si\nl1:\n",
     " cmp %ax,0\n jne l1\n jmp *%si\nl1:\n", " .byte 0x3D, 0, 0, 0x75, 2, 0xFF, 0xE6\n"},
    {"call rA", " call si\n", " call %si\n", " call *%si\n", " .byte 0xFF, 0xD6\n"},
    {"callext rA", " call si\n", " call %si\n", " call *%si\n", " .byte 0xFF, 0xD6\n"},
    {"beginf", none, none, none, none},
    {"endf", " ret\n", none, none, none},
    {"ret", " ret\n", " ret\n", " ret\n", " .byte 0xC3\n"},
    // Code laid down at di while the generated program runs.
    {"code r0={r0}", " push cx\n mov cl,0B8h\n mov [di],cl\n inc di\n mov [di],al\n inc di\n"
                     " mov[di],ah\n inc di\n pop cx\n", none, none, none},
    {"code r1={r0}", " push cx\n mov cl,0BAh\n mov [di],cl\n inc di\n mov [di],al\n inc di\n"
                     " mov[di],ah\n inc di\n pop cx\n", none, none, none},
    {"code rA={r0}", " push cx\n mov cl,0BEh\n mov [di],cl\n inc di\n mov [di],al\n inc di\n"
                     " mov[di],ah\n inc di\n pop cx\n", none, none, none},
    {"'r1=r0", " mov cl,89h\n mov [di],cl\n inc di\n mov cl,0C2h\n mov [di],cl\n inc di\n",
     " mov %cl,0x89\n mov [%di],%cl\n inc %di\n mov %cl,0xC2\n mov [%di],%cl\n inc %di\n",
     " mov $0x89,%cl\n mov %cl,(%di)\n inc %di\n mov $0xC2,%cl\n mov %cl,(%di)\n inc %di\n",
     " .byte 0xB1, 0x89, 0x88, 0x0D, 0x47, 0xB1, 0xC2, 0x88, 0x0D, 0x47\n"},
    {"setbradr", " mov cx,ax\n sub cx,si\n sub cx,5\n mov [byte ptr si+4],cl\n", none, none, none},
    // Host services.
    {"getchar", " mov ah,1\n int 21h\n mov ah,0\n", " call getchar\n mov %ah, 0\n",
     " call getchar\n mov $0,%ah\n", " call getchar\n .byte 0xB4, 0\n"},
    {"putchar", " mov dx,ax\n mov ah,2\n int 21h\n", " mov DWORD PTR [%esp], %eax\n call putchar\n",
     " movl %eax,(%esp)\n call putchar\n", " movl %eax,(%esp)\n call putchar\n"},
    {"getword", call_sequence("getword") + " mov si,ax\n", none, none, none},
    {"scanhex", call_sequence("scanhex"), none, none, none},
    {"printhex", " push ax\n" + call_sequence("printhex") + " inc sp\n inc sp\n", none, none, none},
    {"printdec", " push ax\n" + call_sequence("printdec") + " inc sp\n inc sp\n", none, none, none},
    {"sscandec", " push ax\n" + call_sequence("sscandec") + " pop cx\n", none, none, none},
    {"fopen", call_sequence("f_fopen"), none, none, none},
    {"fclose", call_sequence("f_fclose"), none, none, none},
    {"fgetc", call_sequence("f_fgetc"), none, none, none},
    {"fputc", call_sequence("f_fputc"), none, none, none},
    {"rA=sva", " mov [word ptr sax],ax\n" + call_sequence("getsva") + " mov si,ax\n mov ax,[word ptr sax]\n",
     none, none, none},
    {"dumpcode", call_sequence("dmpcode"), none, none, none},
    {"initqel", call_sequence("initqel"), none, none, none},
    {"intbios 21", " int 021h\n", none, none, none},
    {"exit", " mov ax,04C00h\n int 21h\n", none, none, none},
    {"getprocadr", none, none, none, none},
    {"calldummy", none, none, none, none},
    {"dummyprint", none, none, none, none},
};

using TemplatesTest = BackendTest;

TEST_F(TemplatesTest, EveryFormWritesItsTextToEachStream) {
    for (const form_text &f : form_texts) {
        SCOPED_TRACE(f.line);
        reset_state();
        write_source({f.line});
        pass(all_streams);
        stream_files b = bodies(files);
        EXPECT_EQ(b.tasm, f.tasm);
        EXPECT_EQ(b.intel, f.intel);
        EXPECT_EQ(b.att, f.att);
        EXPECT_EQ(b.bytes, f.bytes);
    }
}

// The text never changes the code words: with every stream closed each form
// appends the same words and writes nothing.
TEST_F(TemplatesTest, ClosedStreamsWriteNothingAndKeepTheWords) {
    for (const form_text &f : form_texts) {
        SCOPED_TRACE(f.line);
        reset_state();
        write_source({f.line});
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
    for (size_t start = 0, end; (end = b.tasm.find('\n', start)) != std::string::npos; start = end + 1)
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
    EXPECT_EQ(bodies(files, tasm_only).tasm, " cmp ax,0\n jl l1\n jmp si\nl1:\n cmp ax,0\n jne l2\n jmp si\nl2:\n");
    EXPECT_EQ(vm.label_asmi, 0);
    EXPECT_EQ(vm.label_asml, 0);

    pass(all_streams);
    stream_files b = bodies(files);
    EXPECT_EQ(b.tasm, " cmp ax,0\n jl l3\n jmp si\nl3:\n cmp ax,0\n jne l4\n jmp si\nl4:\n");
    EXPECT_EQ(b.intel, " cmp %ax,0\n jl l1\n jmp %si\nl1:\n cmp %ax,0\n jne l2\n jmp %si\nl2:\n");
    EXPECT_EQ(b.att, " cmp %ax,0\n jl l1\n jmp *%si\nl1:\n cmp %ax,0\n jne l2\n jmp *%si\nl2:\n");
}

// Jumps and calls to a label name it in the text and reach it in the VM.
TEST_F(TemplatesTest, BranchToLabelNamesItAndFixesTheDisplacement) {
    write_source({":top", "r0=r0-r1", "bp @top", "call @next", ":next", "ret"});
    codeptr end = two_passes(all_streams);
    stream_files b = bodies(files);
    EXPECT_EQ(b.tasm, "top:\n sub ax,dx\n cmp ax,0\n jge top\n call next\nnext:\n ret\n");
    EXPECT_EQ(b.bytes, "top:\n .byte 0x29, 0xD0\n .byte 0x3D, 0, 0\n jge top\n call next\nnext:\n .byte 0xC3\n");
    EXPECT_EQ(words_until(end), (std::vector<uint32_t>{0x00030001, 0x000C2FFF, 0xFFFFFFFD,
                                                        0x000D2FFF, 0, 0x000EFFFF}));
}

} // namespace
