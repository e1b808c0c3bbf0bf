// compile_file: one pass of the assembler over a source file, with the
// opening and closing text of each open x86 text stream.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include "core/machine.h"

namespace {

const char *const tasm_prologue[] = {
    ".model tiny",
    ".stack 07000h",
    "extrn _scanhex",
    "extrn _printhex",
    "extrn _sscandec",
    "extrn _printdec",
    "extrn _getword",
    "extrn _f_fopen",
    "extrn _f_fclose",
    "extrn _f_fgetc",
    "extrn _f_fputc",
    "extrn _fillmem",
    "extrn _dmpcode",
    "extrn _initqel",
    "extrn _getsva",
    ".code",
    "start proc",
    " mov ax,cs",
    " mov ds,ax",
    " mov ss,ax",
    " mov es,ax",
    " mov ax,07000h",
    " mov sp,ax",
    " call main",
    // DOS function 4Ch ends an EXE program whatever CS holds.
    " mov ax,04C00h",
    " int 21h",
    "start endp",
    "sax: dw 0",
    "sdx: dw 0",
    "scx: dw 0",
    "ssi: dw 0",
    "sbx: dw 0",
    "sdi: dw 0",
    "main proc",
};
const char *const intel_prologue[] = {
    " .intel_syntax", " .text",       ".globl main",  " .type main, @function",
    "main:",          " mov %ax,%cs", " mov %ds,%ax",
};
const char *const att_prologue[] = {
    " .text",
    ".globl start",
    " .type start, @function",
    "start:",
    " mov %cs,%ax",
    " mov %ax,%ds",
    " call main",
    " ret",
    ".globl main",
    " .type main, @function",
    "main:",
};
const char *const bytes_prologue[] = {
    " .text", ".globl main", " .type main, @function", "main:", " .byte 0x8C, 0xC8, 0x8E, 0xD8",
};

// The lines of a prologue as one text, each with its line end.
template <size_t N>
std::string joined(const char *const (&lines)[N]) {
    std::string text;
    for (const char *l : lines) text.append(l).append("\n");
    return text;
}

// Writes the text made once of the lines, with one call.
void write_text(FILE *f, const std::string &text) {
    if (f) std::fwrite(text.data(), 1, text.size(), f);
}

// The stream reads or writes through buffer, buffered as the C library
// buffers a stream it gives a buffer of its own: by lines on a terminal,
// else in blocks of the file's block size (at most stream_buffer_size).
FILE *with_buffer(FILE *f, char *buffer) {
    if (!f) return nullptr;
    int how = _IOFBF;
    size_t size = machine::stream_buffer_size;
    struct stat st;
    if (fileno(f) >= 0 && fstat(fileno(f), &st) == 0) {
        if (S_ISCHR(st.st_mode) && isatty(fileno(f))) how = _IOLBF;
        if (st.st_blksize > 0 && (size_t)st.st_blksize < size) size = (size_t)st.st_blksize;
    }
    setvbuf(f, buffer, how, size);
    return f;
}

FILE *open_stream(machine &m, const char *name, machine::stream_kind kind) {
    return name ? with_buffer(std::fopen(name, "w"), m.stream_buffer(kind)) : nullptr;
}

void close_stream(FILE *&f) {
    if (f) std::fclose(f);
    f = nullptr;
}

// Closes the source and every text stream when a pass ends, also when a
// fatal condition ends it early (what the streams hold so far is kept).
struct pass_files {
    machine &m;
    FILE *in;
    ~pass_files() {
        if (in) std::fclose(in);
        for (FILE **f :
             {&m.assembly.f_tasm, &m.assembly.f_asmi, &m.assembly.f_asml, &m.assembly.f_x86})
            close_stream(*f);
        m.src_line = 0;
    }
};

// error is the errno of the failed open or read: the reason is the system's.
[[noreturn]] void cannot_open(machine &m, const char *source, int error) {
    std::fprintf(m.out, "Cannot open file <%s>\n", source);
    m.diagnose(severity::error, "cannot open source file '%s': %s", source, std::strerror(error));
    m.finish(status_failure);
}

}  // namespace

codeptr machine::compile_file(codeptr p, const char *source, const char *tasm, const char *asmi,
                              const char *asml, const char *x86) {
    std::fprintf(out, "compile file %s\n", source);
    FILE *in = std::fopen(source, "r");
    if (!in) cannot_open(*this, source, errno);
    return compile_stream(p, in, source, tasm, asmi, asml, x86);
}

codeptr machine::compile_stream(codeptr p, FILE *in, const char *source, const char *tasm,
                                const char *asmi, const char *asml, const char *x86) {
    pass_files open_files{*this, in};
    // A block that the source leaves open ends with its pass: the next pass
    // compiles the same "code" line again.
    assembly.code_block_open = false;
    src_name = source;
    src_line = 0;
    assembly.pass_labels = assembly.nlab;
    assembly.f_tasm = open_stream(*this, tasm, tasm_stream);
    assembly.f_asmi = open_stream(*this, asmi, intel_stream);
    assembly.f_asml = open_stream(*this, asml, att_stream);
    assembly.f_x86 = open_stream(*this, x86, bytes_stream);
    static const std::string prologue[] = {joined(tasm_prologue), joined(intel_prologue),
                                           joined(att_prologue), joined(bytes_prologue)};
    write_text(assembly.f_tasm, prologue[0]);
    write_text(assembly.f_asmi, prologue[1]);
    write_text(assembly.f_asml, prologue[2]);
    write_text(assembly.f_x86, prologue[3]);

    // A last line without a line end is assembled like every other line. A
    // line longer than the buffer is read in pieces that share its number.
    char line[1000];
    bool line_ended = true;
    errno = 0;
    while (std::fgets(line, sizeof line, in)) {
        if (line_ended) src_line++;
        line_ended = std::strchr(line, '\n') != nullptr;
        codeptr from = p;
        p = compile_string(p, line);
        if (p >= cod_end) code_overflow();
        if (assembly.pass == 2 && p != from) note_code_line(from);
        if (assembly.f_listing) list_line(from, p, line);
    }
    // A source that opens but cannot be read (a directory) is no source: it
    // must not pass for an empty program.
    const int read_error = errno;
    const bool unreadable = std::ferror(in) != 0;
    if (unreadable) cannot_open(*this, source, read_error);

    if (assembly.f_tasm) std::fputs("main endp\nend start\n", assembly.f_tasm);
    if (assembly.f_asml) std::fputc('\n', assembly.f_asml);
    return p;
}

// Opens the source of one pass: the file, or the text when there is one.
static FILE *open_source(machine &m, const char *source, const char *text) {
    FILE *in = text ? fmemopen((void *)text, std::strlen(text), "r") : std::fopen(source, "r");
    return with_buffer(in, m.stream_buffer(machine::source_stream));
}

// True when the file can be written: it exists and opens for writing, or it
// can be created (the probe is removed again, so that only the second pass
// makes the file).
// The probes open as fopen's "r+" and "w" do, without a stream around them.
static bool can_create(const char *name) {
    int fd = open(name, O_RDWR);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (errno != ENOENT) return false;
    fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    close(fd);
    std::remove(name);
    return true;
}

void machine::check_outputs(const assembly_outputs &o) {
    for (const char *name : {o.tasm, o.intel, o.att, o.bytes, o.listing}) {
        if (!name || can_create(name)) continue;
        diagnose(severity::error, "cannot create '%s': %s", name, std::strerror(errno));
        finish(status_failure);
    }
}

namespace {

// The listing is open for the second pass and ends with the label table.
struct listing_file {
    machine &m;
    explicit listing_file(machine &vm, const char *name) : m(vm) {
        m.assembly.f_listing = open_stream(m, name, machine::listing_stream);
    }
    ~listing_file() { close_stream(m.assembly.f_listing); }
};

}  // namespace

void machine::assemble_program(const char *source, const char *text,
                               const assembly_outputs &outputs) {
    check_apart(text ? nullptr : source, outputs);
    check_outputs(outputs);
    std::fprintf(out, "file %s\n", source);
    for (assembly.pass = 1; assembly.pass <= 2; assembly.pass++) {
        std::fprintf(out, assembly.pass == 1 ? "First pass\n" : "Second pass\n");
        std::fprintf(out, "compile file %s\n", source);
        FILE *in = open_source(*this, source, text);
        if (!in) cannot_open(*this, source, errno);
        const bool second = assembly.pass == 2;
        listing_file listing(*this, second ? outputs.listing : nullptr);
        codeptr end = compile_stream(
            cod_base, in, source, second ? outputs.tasm : nullptr, second ? outputs.intel : nullptr,
            second ? outputs.att : nullptr, second ? outputs.bytes : nullptr);
        if (assembly.f_listing) list_labels();
        if (assembly.pass == 1) {
            unsigned size = (end - cod_base) / 4;
            std::fprintf(out, "Program size: %u = 0x%X instructions\n", size, size);
            // The second pass lays the dictionary headers again.
            store32(chain_head_addr, 0);
            assembly.gnw = 0;
        } else {
            gcp = end;
        }
    }
    assembly.pass = 0;
    std::fprintf(out, "Done\n");
    keep_program();
}
