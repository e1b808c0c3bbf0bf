// The tracer step of the modes "d" (the debugger: one command before every
// instruction) and "t" (the tracer: the same display, no commands).
#include <algorithm>
#include <cstring>
#include "core/hostint.h"
#include "core/machine.h"
#include "core/text_buffer.h"

namespace {

// The word at a (eight characters at to), or ???????? when a is outside VM
// memory; the end of it.
char *put_word(char *to, const machine &vm, vmaddr a) {
    uint32_t w;
    if (vm.peek32(a, &w)) return text_buffer::put_hex8(to, w);
    std::memcpy(to, "????????", 8);
    return to + 8;
}

// The register block: each run of X holds the eight characters of a word,
// in the order of enum field.
constexpr char register_block[] = "\nr0=XXXXXXXX\nr1=XXXXXXXX\nr2=XXXXXXXX\n"
                                  "rA=XXXXXXXX [rA]=XXXXXXXX\nrB=XXXXXXXX [rB]=XXXXXXXX\n"
                                  "rC=XXXXXXXX\n";
constexpr size_t register_block_size = sizeof register_block - 1;
enum field : int { f_r0, f_r1, f_r2, f_ra, f_at_ra, f_rb, f_at_rb, f_rc, nfields };

// Where a field of the block starts.
constexpr size_t field_at(int k) {
    size_t i = 0;
    for (int seen = 0;; i += 8, seen++) {
        while (register_block[i] != 'X') i++;
        if (seen == k) return i;
    }
}
constexpr size_t field_offset[nfields] = {field_at(0), field_at(1), field_at(2), field_at(3),
                                          field_at(4), field_at(5), field_at(6), field_at(7)};
static_assert(field_offset[nfields - 1] + 8 + 1 == register_block_size,
              "the block has a field for each of enum field and ends after the last one");

char *put_registers(char *block, const machine &vm) {
    std::memcpy(block, register_block, register_block_size);
    text_buffer::put_hex8(block + field_offset[f_r0], vm.reg[R0].u);
    text_buffer::put_hex8(block + field_offset[f_r1], vm.reg[R1].u);
    text_buffer::put_hex8(block + field_offset[f_r2], vm.reg[R2].u);
    text_buffer::put_hex8(block + field_offset[f_ra], vm.reg[RA].u);
    put_word(block + field_offset[f_at_ra], vm, vm.reg[RA].u);
    text_buffer::put_hex8(block + field_offset[f_rb], vm.reg[RB].u);
    put_word(block + field_offset[f_at_rb], vm, vm.reg[RB].u);
    text_buffer::put_hex8(block + field_offset[f_rc], vm.reg[RC].u);
    return block + register_block_size;
}

// The longest name of a code word: one of the table's, or a register move.
constexpr size_t longest_name() {
    size_t longest = sizeof "rF=rF" - 1;
    for (const codeword_row &row : codewords) {
        size_t n = 0;
        while (row.name[n]) n++;
        if (n > longest) longest = n;
    }
    return longest;
}
constexpr size_t name_room = longest_name();

constexpr char prompt[] = "debug> ";
// The instruction line: "ADDRESS: WORD NAME WORD\n", the address in up to
// eight digits; then the prompt.
constexpr size_t instruction_room = 8 + 2 + 8 + 1 + name_room + 1 + 8 + 1 + sizeof prompt - 1;

// The instruction about to run: its address, word and name, and the word
// after it (its operand, if it has one); then the prompt.
char *put_instruction(char *line, const machine &vm, codeptr ip, const char *name,
                      size_t name_size) {
    char *p = text_buffer::put_hex(line, ip);
    p = text_buffer::put_text(p, ": ");
    p = put_word(p, vm, ip);
    *p++ = ' ';
    std::memcpy(p, name, name_size);
    p += name_size;
    *p++ = ' ';
    p = put_word(p, vm, addr_step(ip, 4));
    *p++ = '\n';
    return text_buffer::put_text(p, prompt);
}

// The registers, the instruction line and the prompt, made in place. Every
// name instr_name gives fits in name_room (a longer one would be cut there).
void put_step(text_buffer &step, const machine &vm, codeptr ip) {
    uint32_t w;
    const char *name = vm.peek32(ip, &w) ? instr_name((instr)w) : "";
    const size_t name_size = std::min(std::strlen(name), name_room);
    char *p = step.room<register_block_size + instruction_room>();
    p = put_registers(p, vm);
    step.keep(put_instruction(p, vm, ip, name, name_size));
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
    put_step(step, *this, ip);
    step.write();
    if (mode != 'd') return true;  // the tracer reads no command
    char command[console_line_size];
    if (!read_console_line(command)) {
        std::fprintf(out, "\n");  // end of input: quit as q does
        return false;
    }
    switch (command[0]) {
        case 'q': return false;
        case 'd': dump_command(command + 1); return true;
        default: return true;
    }
}
