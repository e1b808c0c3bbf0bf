// Code dumps of the "dumpcode" instruction and the debugger's d command.
// Each dump waits for a line of standard input before every 16 words and at
// its end; at the end of standard input it goes on without waiting.
#include "consoleline.h"
#include "vmmem.h"

namespace {

void wait_for_line() {
    char line[console_line_size];
    read_console_line(line);
}

// One dump line: index, address, word and its name. A word outside VM
// memory shows as ????????.
void dump_word(uint32_t i, vmaddr a) {
    uint32_t w;
    if (peek32(a, &w)) std::printf("%3X: %X: %08X %s\n", i, a, w, instr_name((instr)w));
    else std::printf("%3X: %X: ???????? \n", i, a);
}

} // namespace

void dmpcode() {
    std::printf("Machine code:\n");
    const uint32_t n = gcp > cod_base ? (gcp - cod_base) / 4 : 0;
    for (uint32_t i = 0; i < n; i++) {
        if (i % 16 == 0) wait_for_line();
        dump_word(i, cod_base + 4 * i);
    }
    wait_for_line();
}

void dmpcodeadrlen(int32_t adr, int32_t len) {
    std::printf("Machine code:\n");
    for (int32_t i = 0; i < len; i++) {
        if (i % 16 == 0) {
            std::printf("...");
            wait_for_line();
        }
        dump_word((uint32_t)i, (uint32_t)adr + 4u * (uint32_t)i);
    }
    std::printf("End...");
    wait_for_line();
    std::printf("\nEnd of code dump\n");
}
