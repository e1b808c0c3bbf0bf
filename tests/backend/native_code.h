// The x86 text streams turned into machine code by real assemblers: the TASM
// text through dosbuild's NASM translation and nasm, the three GNU streams
// through GNU as (16-bit code). Each source line's share of every stream is
// marked with a label, so that the machine code of one line can be set
// beside that of another stream.
#pragma once
#include <map>
#include <string>
#include <vector>

// The four streams of one program, each cut at the end of every source line.
struct line_streams {
    std::vector<std::string> lines;  // the source lines
    // text[s][i]: what source line i wrote to stream s (0 TASM, 1 intel,
    // 2 AT&T, 3 bytes); head[s] and tail[s]: the opening and closing texts.
    std::vector<std::string> text[4];
    std::string head[4], tail[4];
};
enum stream_index { tasm_stream, intel_stream, att_stream, bytes_stream };

// Assembles the source file in two passes with every stream open in the
// second, one line at a time.
line_streams assemble_by_lines(const std::string &source);

// One stream as a file, with the label "qm<i>:" before line i's text and
// "qm<n>:" after the last.
std::string marked_text(const line_streams &s, int stream);

// The instructions of each marked line, disassembled (AT&T syntax, as
// objdump shows 8086 code), with jump targets written relative to the start
// of the line's code: instructions[i] belongs to source line i.
typedef std::vector<std::vector<std::string>> line_code;

// The machine code of the GNU stream (GNU as, ".code16" prepended); false
// and the assembler's messages in error when it refuses the text or warns.
// nlines is the number of source lines the text was marked for.
bool gnu_code(const std::string &text, size_t nlines, const std::string &dir, line_code &code,
              std::string &error);
// The machine code of the TASM stream: dosbuild with rtlib, then nasm.
bool nasm_code(const std::string &tasm, size_t nlines, const std::string &dir, line_code &code,
               std::string &error);

// Runs a shell command; its output (standard output and error) and status.
int run_command(const std::string &command, std::string &output);
