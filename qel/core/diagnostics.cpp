// Diagnostics in the form compilers use: "SOURCE:LINE: error: ..." and
// "SOURCE:LINE: warning: ..." for the line being assembled (or the line of a
// faulting instruction), "PROGRAM: error: ..." for what belongs to no line.
// They go to their own stream (standard error), beside the fixed messages
// on the output. What they quote of a source (its name, its lines) has its
// control characters written as \xNN.
#include <cstdarg>
#include "core/machine.h"
#include "core/printable.h"

void machine::diagnose(severity kind, const char *fmt, ...) {
    const bool is_error = kind == severity::error;
    (is_error ? nerrors : nwarnings)++;
    if (!diag) return;
    const char *kind_text = is_error ? "error" : "warning";
    if (src_name && src_line > 0) {
        put_printable(diag, src_name);
        std::fprintf(diag, ":%d: %s: ", src_line, kind_text);
    } else {
        std::fprintf(diag, "%s: %s: ", program_name, kind_text);
    }
    // A source line holds at most 999 characters; a message quotes it once.
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    put_printable(diag, text);
    std::fputc('\n', diag);
    std::fflush(diag);
}

void machine::note_code_line(codeptr a) {
    if (src_line <= UINT16_MAX) code_line[(a - cod_base) / 4] = (uint16_t)src_line;
}

int machine::line_of(vmaddr a) const {
    if (a < cod_base || a >= cod_end) return 0;
    return code_line[(a - cod_base) / 4];
}
