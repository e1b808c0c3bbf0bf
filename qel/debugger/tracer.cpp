// The tracer step of the modes "d" (the debugger: one command before every
// instruction) and "t" (the tracer: the same display, no commands).
#include "core/hostint.h"
#include "core/machine.h"
#include "debugger/text_buffer.h"

namespace {

// The word at a, or ???????? when a is outside VM memory.
void put_word(text_buffer &line, const machine &vm, vmaddr a) {
    uint32_t w;
    if (vm.peek32(a, &w))
        line.hex8(w);
    else
        line.text("????????");
}

void put_registers(text_buffer &line, const machine &vm) {
    line.text("\nr0=").hex8(vm.reg[R0].u).text("\nr1=").hex8(vm.reg[R1].u);
    line.text("\nr2=").hex8(vm.reg[R2].u).text("\nrA=").hex8(vm.reg[RA].u).text(" [rA]=");
    put_word(line, vm, vm.reg[RA].u);
    line.text("\nrB=").hex8(vm.reg[RB].u).text(" [rB]=");
    put_word(line, vm, vm.reg[RB].u);
    line.text("\nrC=").hex8(vm.reg[RC].u).text("\n");
}

// The instruction about to run: its address, word and name, and the word
// after it (its operand, if it has one).
void put_instruction(text_buffer &line, const machine &vm, codeptr ip) {
    uint32_t w;
    const char *name = vm.peek32(ip, &w) ? instr_name((instr)w) : "";
    line.hex(ip).text(": ");
    put_word(line, vm, ip);
    line.text(" ").text(name).text(" ");
    put_word(line, vm, addr_step(ip, 4));
    line.text("\n");
}

}  // namespace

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
    text_buffer step(out);
    put_registers(step, *this);
    put_instruction(step, *this, ip);
    step.text("debug> ");
    step.write();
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
