// asmdos: what the file driver, the driver of texts in memory and the runner
// share: the log and the trace, and one line of each pass.
#pragma once
#include <cstdio>

#include "asmdos.h"
#include "labelindex.h"
#include "textbuf.h"

namespace asmdos {

// A host address as the log and the trace show it, cut to 32 bits.
inline uint32_t hexof(const void *p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// A line of the log, out1, made of texts and numbers (see textbuf.h).
template <typename... pieces>
void logline(assembler &a, const pieces &...p) {
    writetext(a.out1, p...);
}

// What every step of the trace begins with: the host's state that the module
// reads.
textpiece traceheader(const assembler &a);

// A step of the trace, ftrace: its beginning, then the pieces; the stream is
// flushed after every step.
template <typename... pieces>
void tracestep(assembler &a, const pieces &...p) {
    if (!a.ftrace) return;
    writetext(a.ftrace, traceheader(a), p...);
    std::fflush(a.ftrace);
}

void logheader(assembler &a);
void loglabels(assembler &a);
void logfirstword(assembler &a, const instr *at);  // "%X: %08X" of the word at `at`

// The source of a pass, as messages name it, and the line being read.
struct sourceline {
    const char *name;
    int number = 1;
    bool aftercr = false;
    void advance(const char *piece);  // past a piece of text as the passes read it
};

enum class passkind {
    first,    // enters the labels and measures as the first pass counts
    second,   // stores every line
    traced,   // stores every line and traces it with its labels replaced
    measure,  // measures what the second pass would store, storing nothing
};

// The index of the labels entered so far, for the lines of a second pass.
void indexlabels(const assembler &a, labelindex &names);
// Each label name of `line` replaced by its address (see substlabels).
void substitutelabels(assembler &a, const labelindex &names, const char *line, char *line1);

void firstpassline(assembler &a, const char *line);
// False when the pass must stop: the line would leave the memory.
bool secondpassline(assembler &a, const labelindex &names, char *line, const sourceline &where,
                    passkind kind);
void removeterminator(char *line);

// Both passes over a file at `base`, the second of `kind`; false when it
// cannot be opened or a line would leave the memory.
bool assemblefile(assembler &a, const char *filename, uint32_t base, passkind kind);

}  // namespace asmdos
