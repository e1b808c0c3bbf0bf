// Code dumps of the "dumpcode" instruction and the debugger's d command.
// Each dump waits for a line of standard input before every 16 words and at
// its end; at the end of standard input it goes on without waiting.
#include <algorithm>
#include "core/hostint.h"
#include "core/machine.h"
#include "core/text_buffer.h"

// Reads one line of the console into line: its first 99 characters, without
// the line end; the rest of a longer line is read and dropped. The output is
// flushed first, so that a prompt shows before the wait. False at the end of
// the console's input (line is then empty).
bool machine::read_console_line(char (&line)[console_line_size]) {
    std::fflush(out);
    line[0] = 0;
    if (!std::fgets(line, console_line_size, console)) {
        line[0] = 0;
        return false;
    }
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
        line[n - 1] = 0;
    } else {
        int c;
        while ((c = std::getc(console)) != EOF && c != '\n') {}
    }
    return true;
}

void machine::wait_for_line() {
    char line[console_line_size];
    read_console_line(line);
}

// One dump line: index, address, word and its name. A word outside VM
// memory shows as ????????.
void machine::dump_word(uint32_t i, vmaddr a) {
    charge_dump_line();
    text_buffer line(out);
    line.hex_width(i, 3).text(": ").hex(a).text(": ");
    uint32_t w;
    if (peek32(a, &w))
        line.hex8(w).text(" ").text(instr_name((instr)w)).text("\n");
    else
        line.text("???????? \n");
    line.write();
}

void machine::dmpcode() {
    std::fprintf(out, "Machine code:\n");
    const uint32_t n = gcp > cod_base ? (gcp - cod_base) / 4 : 0;
    for (uint32_t i = 0; i < n; i++) {
        if (i % 16 == 0) wait_for_line();
        dump_word(i, cod_base + 4 * i);
    }
    wait_for_line();
}

// A dump holds at most as many words as VM memory: a longer one (a mistyped
// length) would only repeat "????????" for hours.
void machine::dmpcodeadrlen(int32_t adr, int32_t len) {
    len = std::min(len, (int32_t)(arena_size / 4));
    std::fprintf(out, "Machine code:\n");
    for (int32_t i = 0; i < len; i++) {
        if (i % 16 == 0) {
            std::fprintf(out, "...");
            wait_for_line();
        }
        dump_word((uint32_t)i, addr_step((uint32_t)adr, (int32_t)(4u * (uint32_t)i)));
    }
    std::fprintf(out, "End...");
    wait_for_line();
    std::fprintf(out, "\nEnd of code dump\n");
}
