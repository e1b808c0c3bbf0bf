/*
 * Runs the compile driver on a small source in a scratch folder and hands back what each text
 * stream received. A test writes its source, runs one or two passes, then has the fixed opening
 * and closing texts cut off, so that it compares just the text of its own instructions. The
 * machine state carries over from one pass to the next and is reset in the set-up of each test.
 */
#include "backend_fixture.h"
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

// Compared byte for byte with the start of the TASM file, so a change to the driver's opening text
// must be repeated here.
const char *const tasm_prologue_text =
    ".model tiny\n.stack 07000h\n"
    "extrn _scanhex\nextrn _printhex\nextrn _sscandec\nextrn _printdec\nextrn _getword\n"
    "extrn _f_fopen\nextrn _f_fclose\nextrn _f_fgetc\nextrn _f_fputc\nextrn _fillmem\n"
    "extrn _dmpcode\nextrn _initqel\nextrn _getsva\n"
    ".code\nstart proc\n mov ax,cs\n mov ds,ax\n mov ss,ax\n mov es,ax\n mov ax,07000h\n"
    " mov sp,ax\n call main\n mov ax,04C00h\n int 21h\nstart endp\n"
    "sax: dw 0\nsdx: dw 0\nscx: dw 0\nssi: dw 0\nsbx: dw 0\nsdi: dw 0\nmain proc\n";
const char *const intel_prologue_text =
    " .intel_syntax\n .text\n.globl main\n .type main, @function\nmain:\n"
    " mov %ax,%cs\n mov %ds,%ax\n";
const char *const att_prologue_text =
    " .text\n.globl start\n .type start, @function\nstart:\n mov %cs,%ax\n mov %ax,%ds\n"
    " call main\n ret\n.globl main\n .type main, @function\nmain:\n";
const char *const bytes_prologue_text =
    " .text\n.globl main\n .type main, @function\nmain:\n .byte 0x8C, 0xC8, 0x8E, 0xD8\n";

void BackendTest::SetUp() {
    reset_state();
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/qel-backend-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
}

void BackendTest::reset_state() {
    reset_machine();
    vm.gcp = 0;
    vm.assembly.ncode = 0;
    vm.assembly.label_tasm = vm.assembly.label_asmi = vm.assembly.label_asml = 0;
}

void BackendTest::TearDown() {
    // rmdir removes only an empty folder, so the files go first; names that a test never created
    // are simply passed over.
    for (const char *f : {"source.qel", "out.asm", "out.intel", "out.att", "out.bytes"})
        std::remove(path(f).c_str());
    rmdir(dir.c_str());
}

void BackendTest::write_source(const std::vector<std::string> &lines) {
    std::ofstream out(path("source.qel"));
    for (const std::string &l : lines) out << l << "\n";
}

// A file that does not exist reads as "", which is how a closed stream shows up.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

codeptr BackendTest::pass(open_streams open) {
    const std::string names[4] = {path("out.asm"), path("out.intel"), path("out.att"),
                                  path("out.bytes")};
    // Without this, a stream closed in this pass would read back the text of an earlier one.
    for (const std::string &n : names) std::remove(n.c_str());
    testing::internal::CaptureStdout();  // the driver's "compile file" line
    codeptr end = vm.compile_file(
        cod_base, path("source.qel").c_str(), open.tasm ? names[0].c_str() : nullptr,
        open.intel ? names[1].c_str() : nullptr, open.att ? names[2].c_str() : nullptr,
        open.bytes ? names[3].c_str() : nullptr);
    testing::internal::GetCapturedStdout();
    files = {read_file(names[0]), read_file(names[1]), read_file(names[2]), read_file(names[3])};
    return end;
}

codeptr BackendTest::two_passes(open_streams open) {
    pass(no_streams);
    // Empties the head of the dictionary chain, sva[1], before the second pass. The block counter
    // ncode runs on: after two blocks in the first pass, the second numbers its labels from a3.
    vm.store32(sva_base + 4, 0);
    vm.assembly.gnw = 0;
    return pass(open);
}

namespace {

std::string between(bool open, const std::string &text, const std::string &head,
                    const std::string &tail, const char *stream) {
    if (!open) {
        EXPECT_EQ(text, "") << stream << " stream is closed";
        return "";
    }
    // The size test must precede the tail comparison, whose start position would otherwise wrap
    // below zero on a short text. It also keeps head and tail from overlapping.
    if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + tail.size() ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        ADD_FAILURE() << stream << " stream lacks its opening or closing text:\n" << text;
        return text;
    }
    return text.substr(head.size(), text.size() - head.size() - tail.size());
}

}  // namespace

stream_files bodies(const stream_files &f, open_streams open) {
    return {between(open.tasm, f.tasm, tasm_prologue_text, "main endp\nend start\n", "TASM"),
            between(open.intel, f.intel, intel_prologue_text, "", "intel"),
            between(open.att, f.att, att_prologue_text, "\n", "AT&T"),
            between(open.bytes, f.bytes, bytes_prologue_text, "", "bytes")};
}

std::string call_sequence(const std::string &name) {
    return " mov [word ptr sdx],dx\n mov [word ptr scx],cx\n mov [word ptr ssi],si\n"
           " mov [word ptr sbx],bx\n mov [word ptr sdi],di\n"
           " lea bp,_" +
           name +
           "\n call bp\n"
           " mov dx,[word ptr sdx]\n mov cx,[word ptr scx]\n mov si,[word ptr ssi]\n"
           " mov bx,[word ptr sbx]\n mov di,[word ptr sdi]\n";
}
