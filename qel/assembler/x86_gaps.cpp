// The warning for an instruction that the DOS program leaves out: with the
// TASM text open, a line whose instruction has no x86 counterpart says so,
// since the DOS program would compute something else without a word.
#include "core/machine.h"
#include "backend/target.h"

namespace {

// The instruction of line: from its first non-blank character up to a
// comment or the line end, without blanks at the end.
void instruction_text(const char *line, char *out, size_t size) {
    while (*line == ' ' || *line == '\t') line++;
    size_t n = std::strcspn(line, "%\r\n");
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) n--;
    std::snprintf(out, size, "%.*s", (int)n, line);
}

}  // namespace

void machine::warn_no_x86(const char *line, op_id id, const int32_t *operands) {
    if (!assembly.f_tasm || has_tasm_text(id, operands)) return;
    char text[1000];
    instruction_text(line, text, sizeof text);
    if (codewords[id].kind != K_RR) {
        diagnose(severity::warning, "'%s' has no x86 counterpart: the DOS program leaves it out",
                 text);
        return;
    }
    const int missing = has_x86_register(operands[0]) ? operands[1] : operands[0];
    diagnose(severity::warning,
             "'%s' has no x86 counterpart (r%X lives in no x86 register): the DOS program "
             "leaves it out",
             text, (unsigned)missing);
}
