// The interpreter loop, direct-threaded through a decode cache.
//
// decode_cache (vmmem.h) holds, for each position of the arena, the handler
// of the instruction word there. A handler ends by jumping straight to the
// handler of the next position, so that an instruction whose word is already
// decoded costs one table load and one indirect jump. An empty entry leads to
// `undecoded`, which fetches the word, decodes it exactly (decode.h: a word
// not in the list is "not implemented", whatever its class byte) and fills
// the entry. Every write into the arena empties the entries of the words it
// touches, so rewritten code is decoded again.
//
// An entry is filled only when the whole instruction, operand word included,
// lies in the arena: the handlers read their operand word unchecked. Loads,
// stores and jump targets are checked in the handlers. Nor is an entry filled
// for an instruction that ends within a word of the arena's end: a run that
// falls off the end then comes from `undecoded`, which names the instruction
// at fault without every handler keeping track of it. In the modes other
// than "r" no entry is ever filled, so every instruction passes `undecoded`,
// which runs the tracer step first.
//
// Labels as values (a GNU C++ extension of GCC and Clang) give every handler
// its own dispatch jump.
#include "decode.h"
#include "hostint.h"
#include "jit/translator.h"
#include "machine.h"

namespace {

// Handler numbers held in the decode cache: 0 for an empty entry, then one
// per row of the code-word list (the row's op_id + 1), the unknown word, and
// the 256 register moves, one per destination and source.
enum : uint16_t {
    H_UNDECODED = 0,
    H_OP = 1,
    H_UNKNOWN = H_OP + OP_UNKNOWN,
    H_MOVE = H_UNKNOWN + 1,
    H_COUNT = H_MOVE + 256,
};

uint16_t handler_of(uint32_t w, op_id id) {
    if (id == OP_mov_r_r) return (uint16_t)(H_MOVE + ((w >> 4) & 0xF0) + (w & 15));
    return (uint16_t)(H_OP + id);
}

// Bytes the instruction occupies, operand word included (the block of a
// block copy is checked while it is copied).
uint32_t instruction_bytes(op_id id) {
    return id == OP_UNKNOWN ? 4 : 4u * codewords[id].nwords;
}

// Ends the run for an access outside the arena by the instruction at arena
// offset insn.
[[noreturn]] __attribute__((noinline, cold)) void fault_at(machine &m, const char *what,
                                                           vmaddr addr, uint32_t insn) {
    m.fault_ip = arena_base + insn;
    m.vm_fault(what, addr);
}

// The arena's bytes; the loop passes its own copy of the address, which it
// keeps in a host register.
inline uint32_t word_at(const unsigned char *mem, size_t off) {
    uint32_t v;
    std::memcpy(&v, mem + off, 4);
    return v;
}

// Arena offset of the n bytes at a, for the instruction at insn.
inline uint32_t checked(machine &m, vmaddr a, uint32_t n, const char *what, uint32_t insn) {
    uint32_t off = a - arena_base;
    if (off > arena_size - n) fault_at(m, what, a, insn);
    return off;
}

inline uint32_t read32(machine &m, const unsigned char *mem, vmaddr a, uint32_t insn) {
    return word_at(mem, checked(m, a, 4, "read", insn));
}

inline void write32(machine &m, unsigned char *mem, vmaddr a, uint32_t v, uint32_t insn) {
    uint32_t off = checked(m, a, 4, "write", insn);
    std::memcpy(mem + off, &v, 4);
    m.forget_decoded(off, 4);
}

inline void write8(machine &m, unsigned char *mem, vmaddr a, unsigned char v, uint32_t insn) {
    uint32_t off = checked(m, a, 1, "write", insn);
    mem[off] = v;
    m.forget_decoded(off, 1);
}

// Stores w at rC and advances rC by one word.
inline void store_at_rc(machine &m, unsigned char *mem, uint32_t w, uint32_t insn) {
    write32(m, mem, m.reg[RC].u, w, insn);
    m.reg[RC].u = addr_step(m.reg[RC].u, 4);
}

// Arena offset of a jump target; a target outside the arena is reported as
// the execution of that address by the jump, call or return at insn.
inline uint32_t target_offset(machine &m, vmaddr target, size_t insn) {
    return checked(m, target, 4, "execute", (uint32_t)insn);
}

// The hexadecimal value of the word just read, as the conversion "%x" reads
// it from the word's start: optional sign, optional 0x, digits of either
// case; 0 when no number starts the word. Digits beyond 64 bits saturate, as
// the host library's conversion does.
int32_t word_hex_value(const char *s) {
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    uint64_t v = 0;
    bool overflow = false;
    for (;; s++) {
        int d;
        if (*s >= '0' && *s <= '9') d = *s - '0';
        else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
        else break;
        if (v >> 60) overflow = true;
        v = v * 16 + (uint64_t)d;
    }
    // An overflowing number is all ones whatever its sign, as the
    // conversion gives it.
    if (overflow) v = ~(uint64_t)0;
    else if (negative) v = (uint64_t)0 - v;
    return (int32_t)host_read_hex((uint32_t)v);
}

} // namespace

bool machine::push_return(vmaddr ret) {
    if (sp > stack_size - 1) {
        std::fprintf(out, "\nstack overflow\n");
        run_status = status_failure;
        return false;
    }
    stack[sp++] = ret;
    return true;
}

// The sixteen register digits, for the table of register moves.
#define QEL_REG_DIGITS(X, d) \
    X(d, 0) X(d, 1) X(d, 2) X(d, 3) X(d, 4) X(d, 5) X(d, 6) X(d, 7) \
    X(d, 8) X(d, 9) X(d, A) X(d, B) X(d, C) X(d, D) X(d, E) X(d, F)
#define QEL_ALL_MOVES(X) \
    QEL_REG_DIGITS(X, 0) QEL_REG_DIGITS(X, 1) QEL_REG_DIGITS(X, 2) QEL_REG_DIGITS(X, 3) \
    QEL_REG_DIGITS(X, 4) QEL_REG_DIGITS(X, 5) QEL_REG_DIGITS(X, 6) QEL_REG_DIGITS(X, 7) \
    QEL_REG_DIGITS(X, 8) QEL_REG_DIGITS(X, 9) QEL_REG_DIGITS(X, A) QEL_REG_DIGITS(X, B) \
    QEL_REG_DIGITS(X, C) QEL_REG_DIGITS(X, D) QEL_REG_DIGITS(X, E) QEL_REG_DIGITS(X, F)

template <interp_stop Stop>
bool machine::run_loop(char m, vmaddr start, vmaddr *resume, vmaddr *last) {
    static const void *const handlers[H_COUNT] = {
        &&undecoded,
#define X(id, word, nwords, form, r0, r1, r2, kind, name) &&op_##id,
#include "codewords.def"
#undef X
        &&unknown,
#define MOVE_ENTRY(d, s) &&move_##d##s,
        QEL_ALL_MOVES(MOVE_ENTRY)
#undef MOVE_ENTRY
    };
    build_decoder();
    mode = m;
    const bool tracing = m != 'r';
    // Entries are filled only by a whole run in mode "r": a run that stops
    // after a block or a step works for a translator, which watches the
    // writes into code itself.
    const bool fill = !tracing && Stop == interp_stop::never;
    bool stepped = false;
    any *const r = reg;
    // pc: arena offset of the next word; insn: of the instruction executing.
    // Both are as wide as a host pointer, so that they index the arena and
    // the decode cache directly.
    size_t pc = start - arena_base;
    size_t insn = pc;
    // The bases of the handler table and the decode cache, held in host
    // registers across the loop (the empty asm keeps the compiler from
    // recomputing them at every dispatch).
    const void *const *table = handlers;
    const uint16_t *cache = decode_cache + decode_cache_lead;
    unsigned char *mem = arena;
    asm("" : "+r"(table), "+r"(cache), "+r"(mem));

#define NEXT goto *table[cache[pc]]
// After a jump, call or return: a run that stops after a block stops here.
#define NEXT_AFTER_TRANSFER \
    if (Stop == interp_stop::after_block) goto leave; \
    NEXT
// Starts a handler of an instruction of n words: pc passes them all.
#define BEGIN(n) insn = pc; pc += 4 * (n)
#define OPERAND word_at(mem, insn + 4)
#define VM_PC (arena_base + pc)

    // The instruction at fault when pc runs off the end of the arena: the one
    // `undecoded` dispatched last, or a block copy, which moves pc itself.
    // No other instruction can be the one: an instruction is cached only when
    // the word after it lies in the arena, and jumps check their target.
    size_t runoff_insn = pc;
    NEXT;

undecoded: {
    if (tracing && !tracer_step(VM_PC)) return false;
    // Running off the end of the arena: the last instruction run is at fault.
    if (pc > arena_size - 4) fault_at(*this, "execute", VM_PC, (uint32_t)runoff_insn);
    const uint32_t w = word_at(mem, pc);
    const op_id id = decode_fast(w);
    const uint32_t bytes = instruction_bytes(id);
    if (bytes > arena_size - pc) fault_at(*this, "execute", VM_PC + 4, pc);
    if (Stop == interp_stop::after_step) {
        if (stepped) goto leave;
        stepped = true;
    }
    const uint16_t h = handler_of(w, id);
    if (fill && bytes <= arena_size - 4 - pc) decode_cache[decode_cache_lead + pc] = h;
    runoff_insn = pc;
    goto *handlers[h];
}

op_mov_r0_im: BEGIN(2); r[R0].u = OPERAND; NEXT;
op_mov_r1_im: BEGIN(2); r[R1].u = OPERAND; NEXT;
op_mov_ra_im: BEGIN(2); r[RA].u = OPERAND; NEXT;
op_mov_ra_sva: BEGIN(1); r[RA].u = sva_base; NEXT;
    // Code generation at run time: the immediate loads with r0 as their value,
    // and the move r1=r0, laid at rC.
op_q_mov_r0_imr0: BEGIN(1); store_at_rc(*this, mem, codewords[OP_mov_r0_im].word, insn); store_at_rc(*this, mem, r[R0].u, insn); NEXT;
op_q_mov_r1_imr0: BEGIN(1); store_at_rc(*this, mem, codewords[OP_mov_r1_im].word, insn); store_at_rc(*this, mem, r[R0].u, insn); NEXT;
op_q_mov_ra_imr0: BEGIN(1); store_at_rc(*this, mem, codewords[OP_mov_ra_im].word, insn); store_at_rc(*this, mem, r[R0].u, insn); NEXT;
op_q_mov_r1_r0: BEGIN(1); store_at_rc(*this, mem, move_word(R1, R0), insn); NEXT;

#define MOVE_HANDLER(d, s) move_##d##s: BEGIN(1); r[0x##d] = r[0x##s]; NEXT;
    QEL_ALL_MOVES(MOVE_HANDLER)
#undef MOVE_HANDLER

op_mov_r0_cont_ra: BEGIN(1); r[R0].u = read32(*this, mem, r[RA].u, insn); NEXT;
op_mov_r0_byte_cont_ra: BEGIN(1); r[R0].i = (int8_t)mem[checked(*this, r[RA].u, 1, "read", insn)]; NEXT;
op_mov_ra_cont_ra: BEGIN(1); r[RA].u = read32(*this, mem, r[RA].u, insn); NEXT;
op_mov_cont_ra_r0: BEGIN(1); write32(*this, mem, r[RA].u, r[R0].u, insn); NEXT;
op_mov_byte_cont_ra_r0: BEGIN(1); write8(*this, mem, r[RA].u, (unsigned char)r[R0].u, insn); NEXT;
op_mov_r0_cont_ra_plus_im: {
    BEGIN(2);
    const int32_t d = (int32_t)OPERAND;
    r[R0].u = read32(*this, mem, addr_step(r[RA].u, d / 4 * 4), insn);
    NEXT;
}
op_mov_cont_ra_plus_im_r0: {
    BEGIN(2);
    const int32_t d = (int32_t)OPERAND;
    write32(*this, mem, addr_step(r[RA].u, d / 4 * 4), r[R0].u, insn);
    NEXT;
}
op_mov_r0_cont_rb_inc: BEGIN(1); r[R0].u = read32(*this, mem, r[RB].u, insn); r[RB].u = addr_step(r[RB].u, 4); NEXT;
op_mov_r1_cont_rb_inc: BEGIN(1); r[R1].u = read32(*this, mem, r[RB].u, insn); r[RB].u = addr_step(r[RB].u, 4); NEXT;
op_mov_ra_cont_rb_inc: BEGIN(1); r[RA].u = read32(*this, mem, r[RB].u, insn); r[RB].u = addr_step(r[RB].u, 4); NEXT;
op_mov_cont_dec_rb_r0: BEGIN(1); r[RB].u = addr_step(r[RB].u, -4); write32(*this, mem, r[RB].u, r[R0].u, insn); NEXT;
op_mov_cont_dec_rb_r1: BEGIN(1); r[RB].u = addr_step(r[RB].u, -4); write32(*this, mem, r[RB].u, r[R1].u, insn); NEXT;
op_mov_cont_rc_inc_r0: BEGIN(1); store_at_rc(*this, mem, r[R0].u, insn); NEXT;

op_add_r0_r1: BEGIN(1); r[R0].u += r[R1].u; NEXT;
op_sub_r0_r1: BEGIN(1); r[R0].u -= r[R1].u; NEXT;
op_mul_r0_r1: BEGIN(1); r[R0].u *= r[R1].u; NEXT;
op_and_r0_r1: BEGIN(1); r[R0].u &= r[R1].u; NEXT;
op_xor_r0_r1: BEGIN(1); r[R0].u ^= r[R1].u; NEXT;
op_asr_r0: BEGIN(1); r[R0].i >>= 1; NEXT;

op_bp_depl:
    BEGIN(2);
    if (r[R0].i >= 0) pc = target_offset(*this, addr_step(VM_PC, branch_delta((int32_t)OPERAND)), insn);
    NEXT_AFTER_TRANSFER;
op_bz_depl:
    BEGIN(2);
    if (r[R0].i == 0) pc = target_offset(*this, addr_step(VM_PC, branch_delta((int32_t)OPERAND)), insn);
    NEXT_AFTER_TRANSFER;
op_bp_ra: BEGIN(1); if (r[R0].i >= 0) pc = target_offset(*this, r[RA].u, insn); NEXT_AFTER_TRANSFER;
op_bz_ra: BEGIN(1); if (r[R0].i == 0) pc = target_offset(*this, r[RA].u, insn); NEXT_AFTER_TRANSFER;
op_setbradr:
    BEGIN(1);
    write32(*this, mem, addr_step(r[RA].u, 4), (uint32_t)((addr_diff(r[R0].u, r[RA].u) >> 2) - 2), insn);
    NEXT;

op_call_depl:
    BEGIN(2);
    if (!push_return(VM_PC)) return false;
    pc = target_offset(*this, addr_step(VM_PC, branch_delta((int32_t)OPERAND)), insn);
    NEXT_AFTER_TRANSFER;
op_call_ra:
    BEGIN(1);
    if (!push_return(VM_PC)) return false;
    pc = target_offset(*this, r[RA].u, insn);
    NEXT_AFTER_TRANSFER;
op_endf:
op_ret:
    BEGIN(1);
    if (sp < 1) {
        std::fprintf(out, "\nstack underflow\n");
        return false;
    }
    pc = target_offset(*this, stack[--sp], insn);
    NEXT_AFTER_TRANSFER;
op_beginf: BEGIN(1); NEXT;
op_code: {
    BEGIN(2);
    const int32_t n = (int32_t)OPERAND;
    for (int32_t i = 0; i < n; i++, pc += 4) store_at_rc(*this, mem, read32(*this, mem, VM_PC, insn), insn);
    runoff_insn = insn;
    NEXT;
}

    // Host routines and services may read and write VM memory themselves;
    // fault_ip names this instruction in their fault messages.
op_call_dummy:
op_dummyprint:
    BEGIN(2);
    fault_ip = arena_base + insn;
    call_host(OPERAND);
    NEXT;
op_callext_ra: BEGIN(1); fault_ip = arena_base + insn; call_host(r[RA].u); NEXT;
op_getchar: BEGIN(1); r[R0].i = (this->*pgetchr)(); NEXT;
op_putchar: BEGIN(1); std::fputc((unsigned char)r[R0].u, out); NEXT;
op_scanhex: BEGIN(1); r[R0].i = f_scanhex(); NEXT;
op_getword:
    BEGIN(1);
    fault_ip = arena_base + insn;
    r[RA].u = getword();
    r[R0].i = word_hex_value(awr);
    NEXT;
op_printhex: BEGIN(1); f_printhex(r[R0].i); NEXT;
op_printdec: BEGIN(1); f_printdec(r[R0].i); NEXT;
op_sscandec: BEGIN(1); fault_ip = arena_base + insn; r[R0].i = f_sscandec(r[R0].u); NEXT;
op_fopen: BEGIN(1); fault_ip = arena_base + insn; r[R0].u = f_fopen(r[R0].i, r[R1].u); NEXT;
op_fclose: BEGIN(1); r[R0].i = f_fclose(r[R0].u); NEXT;
op_fgetc: BEGIN(1); r[R0].i = f_fgetc(r[R0].u); NEXT;
op_fputc: BEGIN(1); r[R0].i = f_fputc(r[R0].u, r[R1].i); NEXT;
op_dumpcode: BEGIN(1); fault_ip = arena_base + insn; dmpcode(); NEXT;
op_intbios: BEGIN(2); NEXT;   // no software interrupts on this host
op_getprocadr: BEGIN(1); NEXT;
op_initqel: BEGIN(1); initqel(); NEXT;
op_exit: finish(r[R0].i);

    // Rows that never come out of the decoder: the register-move family is
    // decoded into the move handlers, the others are no instructions.
op_mov_r_r:
op_ror_r0:
op_endcode:
unknown:
    BEGIN(1);
    std::fprintf(out, "Instruction %X not implemented\n", word_at(mem, insn));
    NEXT;

    // A run that stops after a block or a step: pc is the next instruction,
    // insn the last one run.
leave:
    *resume = VM_PC;
    if (last) *last = arena_base + (vmaddr)insn;
    return true;

#undef NEXT
#undef NEXT_AFTER_TRANSFER
#undef BEGIN
#undef OPERAND
#undef VM_PC
}

template bool machine::run_loop<interp_stop::never>(char, vmaddr, vmaddr *, vmaddr *);
template bool machine::run_loop<interp_stop::after_block>(char, vmaddr, vmaddr *, vmaddr *);
template bool machine::run_loop<interp_stop::after_step>(char, vmaddr, vmaddr *, vmaddr *);

void machine::interp_debug(char m) {
    std::memset(decode_cache, 0, decode_cache_entries * sizeof decode_cache[0]);
    sp = 0;
    reg[RA].u = reg[RB].u = cod_base;
    vmaddr resume = 0;
    run_loop<interp_stop::never>(m, cod_base, &resume, nullptr);
}

void machine::interp() {
    if (use_translator && run_translated(*this)) return;
    interp_debug('r');
}
void machine::debug() { interp_debug(mode); }
