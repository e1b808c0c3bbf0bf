// The tracer step of the modes "d" (the debugger: one command before every
// instruction) and "t" (the tracer: the same display, no commands).
#include "core/hostint.h"
#include "core/machine.h"

// The word at a, or ???????? when a is outside VM memory.
void machine::show_word(vmaddr a) {
    uint32_t w;
    if (peek32(a, &w))
        std::fprintf(out, "%08X", w);
    else
        std::fputs("????????", out);
}

void machine::show_registers() {
    std::fprintf(out, "\nr0=%08X\nr1=%08X\nr2=%08X\n", reg[R0].u, reg[R1].u, reg[R2].u);
    std::fprintf(out, "rA=%08X [rA]=", reg[RA].u);
    show_word(reg[RA].u);
    std::fprintf(out, "\nrB=%08X [rB]=", reg[RB].u);
    show_word(reg[RB].u);
    std::fprintf(out, "\nrC=%08X\n", reg[RC].u);
}

// The instruction about to run: its address, word and name, and the word
// after it (its operand, if it has one).
void machine::show_instruction(codeptr ip) {
    uint32_t w;
    const char *name = peek32(ip, &w) ? instr_name((instr)w) : "";
    std::fprintf(out, "%X: ", ip);
    show_word(ip);
    std::fprintf(out, " %s ", name);
    show_word(addr_step(ip, 4));
    std::fprintf(out, "\n");
}

// "d [address [length]]": a hexadecimal VM address and word count, read as
// host ints (16 bits in the DOS build, where the address then names segment
// 0 and never code memory); address 0 (or none) dumps the whole program. The
// address is set anew by every command, the length is kept from one command
// to the next.
void machine::dump_command(const char *args) {
    debugger.dump_adr = 0;
    std::sscanf(args, "%x %x", &debugger.dump_adr, &debugger.dump_len);
    debugger.dump_adr = host_read_hex(debugger.dump_adr);
    debugger.dump_len = host_read_hex(debugger.dump_len);
    std::fprintf(out, "adr=%X len=%X\n", debugger.dump_adr, debugger.dump_len);
    if (debugger.dump_adr == 0)
        dmpcode();
    else
        dmpcodeadrlen((int32_t)debugger.dump_adr, host_int_arg((int32_t)debugger.dump_len));
}

bool machine::tracer_step(codeptr ip) {
    show_registers();
    show_instruction(ip);
    std::fprintf(out, "debug> ");
    char command[console_line_size] = "";
    if (mode == 'd' && !read_console_line(command)) {
        std::fprintf(out, "\n");  // end of input: quit as q does
        return false;
    }
    switch (command[0]) {
        case 'q': return false;
        case 'd': dump_command(command + 1); return true;
        default: return true;
    }
}
