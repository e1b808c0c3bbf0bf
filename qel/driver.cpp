// compile_file: one pass of the assembler over a source file, with the
// opening and closing text of each open x86 text stream.
#include <cstring>
#include "vmmem.h"

FILE *f_tasm, *f_asmi, *f_asml, *f_x86;

namespace {

const char *const tasm_prologue[] = {
    ".model tiny", ".stack 07000h",
    "extrn _scanhex", "extrn _printhex", "extrn _sscandec", "extrn _printdec",
    "extrn _getword", "extrn _f_fopen", "extrn _f_fclose", "extrn _f_fgetc",
    "extrn _f_fputc", "extrn _fillmem", "extrn _dmpcode", "extrn _initqel",
    "extrn _getsva",
    ".code", "start proc",
    " mov ax,cs", " mov ds,ax", " mov ss,ax", " mov es,ax",
    " mov ax,07000h", " mov sp,ax", " call main",
    // DOS function 4Ch ends an EXE program whatever CS holds.
    " mov ax,04C00h", " int 21h",
    "start endp",
    "sax: dw 0", "sdx: dw 0", "scx: dw 0", "ssi: dw 0", "sbx: dw 0", "sdi: dw 0",
    "main proc",
};
const char *const intel_prologue[] = {
    " .intel_syntax", " .text", ".globl main", " .type main, @function", "main:",
    " mov %ax,%cs", " mov %ds,%ax",
};
const char *const att_prologue[] = {
    " .text", ".globl start", " .type start, @function", "start:",
    " mov %cs,%ax", " mov %ax,%ds", " call main", " ret",
    ".globl main", " .type main, @function", "main:",
};
const char *const bytes_prologue[] = {
    " .text", ".globl main", " .type main, @function", "main:",
    " .byte 0x8C, 0xC8, 0x8E, 0xD8",
};

template <size_t N>
void write_lines(FILE *f, const char *const (&lines)[N]) {
    if (!f) return;
    for (const char *l : lines) std::fprintf(f, "%s\n", l);
}

FILE *open_stream(const char *name) { return name ? std::fopen(name, "w") : nullptr; }

void close_stream(FILE *&f) {
    if (f) std::fclose(f);
    f = nullptr;
}

[[noreturn]] void cannot_open(const char *source) {
    std::printf("Cannot open file <%s>\n", source);
    finish(status_failure);
}

} // namespace

codeptr compile_file(codeptr p, const char *source, const char *tasm,
                     const char *asmi, const char *asml, const char *x86) {
    std::printf("compile file %s\n", source);
    FILE *in = std::fopen(source, "r");
    if (!in) cannot_open(source);
    // A block that the source leaves open ends with its pass: the next pass
    // compiles the same "code" line again.
    code_block_open = false;
    f_tasm = open_stream(tasm);
    f_asmi = open_stream(asmi);
    f_asml = open_stream(asml);
    f_x86 = open_stream(x86);
    write_lines(f_tasm, tasm_prologue);
    write_lines(f_asmi, intel_prologue);
    write_lines(f_asml, att_prologue);
    write_lines(f_x86, bytes_prologue);

    // A last line without a line end is assembled like every other line.
    char line[1000];
    while (std::fgets(line, sizeof line, in)) {
        p = compile_string(p, line);
        if (p >= cod_end) fatal("Code overflow");
    }
    // A source that opens but cannot be read (a directory) is no source: it
    // must not pass for an empty program.
    const bool unreadable = std::ferror(in) != 0;
    std::fclose(in);
    if (unreadable) cannot_open(source);

    if (f_tasm) std::fprintf(f_tasm, "main endp\nend start\n");
    if (f_asml) std::fprintf(f_asml, "\n");
    close_stream(f_tasm);
    close_stream(f_asmi);
    close_stream(f_asml);
    close_stream(f_x86);
    return p;
}
