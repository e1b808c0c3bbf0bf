// Diagnostics in the form compilers use: "SOURCE:LINE: error: ..." and
// "SOURCE:LINE: warning: ..." for the line being assembled (or the line of a
// faulting instruction), "PROGRAM: error: ..." for what belongs to no line.
// They go to their own stream (standard error), beside the fixed messages
// on the output.
#include <cstdarg>
#include "core/machine.h"

void machine::diagnose(severity kind, const char *fmt, ...) {
    const bool is_error = kind == severity::error;
    (is_error ? nerrors : nwarnings)++;
    if (!diag) return;
    const char *kind_text = is_error ? "error" : "warning";
    if (src_name && src_line > 0)
        std::fprintf(diag, "%s:%d: %s: ", src_name, src_line, kind_text);
    else
        std::fprintf(diag, "%s: %s: ", program_name, kind_text);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(diag, fmt, args);
    va_end(args);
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
