// The interpreter loop, direct-threaded through a decode cache.
//
// decode_cache (machine.h) holds, for each position of the arena, the
// address of the handler of the instruction word there. A handler ends by
// jumping straight to the handler of the next position, so that an
// instruction whose word is already decoded costs one load and one indirect
// jump. An empty entry (decode_miss) leads to `undecoded`, which fetches the
// word, decodes it exactly (decode.h: a word not in the list is "not
// implemented", whatever its class byte) and fills the entry. Every write
// into the arena empties the entries of the words it touches, so rewritten
// code is decoded again.
//
// An entry is filled only when the whole instruction, operand word included,
// lies in the arena (in the DOS build, within its segment): the handlers read
// their operand word unchecked. Loads, stores and jump targets are checked in
// the handlers. Nor is an entry filled for an instruction that ends within a
// word of the arena's end: a run that falls off the end then comes from
// `undecoded`, which names the instruction at fault without every handler
// keeping track of it. In the DOS build a run that falls off the end of a
// segment comes to a wrapped position past the arena (vmmem.h), whose entry
// is never filled, and so to `undecoded` as well. In the modes other than
// "r", and in runs that stop after a block or a step, no entry is ever
// filled and every instruction passes `undecoded`, which runs the tracer step
// first.
//
// The VM registers r0, r1, rA, rB and rC live in locals of the loop,
// which the compiler keeps in host registers; they are written back to
// `reg` (spilled) wherever a routine may look at the registers: before a
// host service, the tracer, a fault, and whenever the loop ends.
//
// Labels as values (a GNU C++ extension of GCC and Clang) give every handler
// its own dispatch jump.
#include <algorithm>
#include "core/decode.h"
#include "core/hostint.h"
#include "core/translator.h"
#include "core/machine.h"
#include "core/text_buffer.h"

namespace {

// The most bytes an instruction occupies, operand word included (the block
// of a block copy is checked while it is copied).
constexpr uint32_t longest_instruction() {
    uint32_t bytes = 4;
    for (const codeword_row &r : codewords) bytes = std::max<uint32_t>(bytes, 4u * r.nwords);
    return bytes;
}
constexpr uint32_t longest_instruction_bytes = longest_instruction();

// Ends the run for an access outside the arena by the instruction at arena
// offset insn.
[[noreturn]] __attribute__((noinline, cold)) void fault_at(machine &m, const char *what,
                                                           vmaddr addr, uint32_t insn) {
    m.fault_ip = vm_address_of(insn);
    m.vm_fault(what, addr);
}

// Ends the run for the instruction at insn, after which the instruction
// position would wrap to offset 0 of its segment at addr.
[[noreturn]] __attribute__((noinline, cold)) void wrap_fault(machine &m, vmaddr addr,
                                                             uint32_t insn) {
    m.fault_ip = vm_address_of(insn);
    m.vm_fault_at("execute past the end of the segment", addr);
}

// n words of eight characters from `from` at `to`.
template <size_t N>
void put_words(char *to, const char *from) {
    for (size_t i = 0; i < N; i++) {
        uint64_t word;
        std::memcpy(&word, from + 8 * i, 8);
        std::memcpy(to + 8 * i, &word, 8);
    }
}

// "Instruction %X not implemented" and a line end, for the word w, at `at`;
// the end of the line. It is made without printf's formatting and without a
// compare (code that is not a program meets it at nearly every word, and a
// build for coverage counts every compare), in words of eight characters: a
// build with the address sanitizer writes those with plain stores, where
// copies of other sizes cost a call each. It writes up to
// not_implemented_room characters.
constexpr size_t not_implemented_room = 12 + 8 + 24;
char *put_not_implemented(char *at, uint32_t w) {
    static constexpr char prefix[16] = "Instruction ";        // 12 characters
    static constexpr char suffix[24] = " not implemented\n";  // 17 characters
    put_words<2>(at, prefix);
    char *end = text_buffer::put_hex(at + 12, w);
    put_words<3>(end, suffix);
    return end + 17;
}
static_assert(not_implemented_room <= machine::unknown_lines_size,
              "the machine's room holds the line of every word");

// How many of the words from arena offset `at` on, at most `most` (at
// least 1), are the word at `at`: blocks of them are compared at once, each
// twice the one before, so that a long run costs a few compares.
size_t same_words(const unsigned char *mem, size_t at, size_t most) {
    size_t n = 1;
    while (n < most) {
        const size_t m = std::min(n, most - n);
        if (std::memcmp(mem + at, mem + at + 4 * n, 4 * m) != 0) break;
        n += m;
    }
    return n;
}

// The text of len characters at `first`, n times in all one after another
// (the room holds them), copied in blocks that double; the end of them.
char *repeat_text(char *first, size_t len, size_t n) {
    for (size_t done = 1; done < n;) {
        const size_t m = std::min(done, n - done);
        std::memcpy(first + done * len, first, m * len);
        done += m;
    }
    return first + n * len;
}

// In the DOS build the instruction position wraps within its segment
// (vmmem.h), so a handler's own position cannot be told from the next one.
constexpr bool positions_wrap = wrapped_positions > 1;

// True when one of the flags of the n bytes at arena offset o is set (n is 1
// or 4). The flags lie at a fixed distance from the cache pointer (vmmem.h),
// which the loop keeps in a host register: the test is one compare with
// memory through that register.
inline bool any_decoded(const void *const *cache, size_t o, uint32_t n) {
    const uint8_t *const flags = reinterpret_cast<const uint8_t *>(cache) +
                                 (decoded_flags_entry - decode_cache_lead) * sizeof *cache + o;
    if (n == 1) return *flags != 0;
    uint32_t four;
    std::memcpy(&four, flags, 4);
    return four != 0;
}

// rA, rB and rC hold the addresses of most loads and stores. The flat build
// keeps each as its distance from the arena's first VM address, which is the
// arena offset itself, 64 bits wide (below 2^32): the compiler then checks
// and indexes with the held value, without a subtraction or a zero extension
// first (a push or pop of the data stack is two instructions shorter).
// Everything else reads and writes the VM value. Far addresses (DOS build)
// have no such distance, and are held as they are, in 32 bits, which their
// address steps keep shorter there.
#ifdef QEL_INT16
typedef uint32_t address_reg;
#else
struct address_reg {
    size_t held;
    operator uint32_t() const { return (uint32_t)held + arena_base; }
    address_reg &operator=(uint32_t v) {
        held = (uint32_t)(v - arena_base);
        return *this;
    }
};
#endif

// The arena's bytes; the loop passes its own copy of the address, which it
// keeps in a host register.
inline uint32_t word_at(const unsigned char *mem, size_t off) {
    uint32_t v;
    std::memcpy(&v, mem + off, 4);
    return v;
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
        if (*s >= '0' && *s <= '9')
            d = *s - '0';
        else if (*s >= 'a' && *s <= 'f')
            d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F')
            d = *s - 'A' + 10;
        else
            break;
        if (v >> 60) overflow = true;
        v = v * 16 + (uint64_t)d;
    }
    // An overflowing number is all ones whatever its sign, as the
    // conversion gives it.
    if (overflow)
        v = ~(uint64_t)0;
    else if (negative)
        v = (uint64_t)0 - v;
    return (int32_t)host_read_hex((uint32_t)v);
}

}  // namespace

// The sixteen register digits, for the table of register moves.
#define QEL_REG_DIGITS(X, d)                                                                       \
    X(d, 0)                                                                                        \
    X(d, 1)                                                                                        \
    X(d, 2)                                                                                        \
    X(d, 3)                                                                                        \
    X(d, 4)                                                                                        \
    X(d, 5)                                                                                        \
    X(d, 6)                                                                                        \
    X(d, 7)                                                                                        \
    X(d, 8)                                                                                        \
    X(d, 9)                                                                                        \
    X(d, A)                                                                                        \
    X(d, B)                                                                                        \
    X(d, C)                                                                                        \
    X(d, D)                                                                                        \
    X(d, E)                                                                                        \
    X(d, F)
#define QEL_ALL_MOVES(X)                                                                           \
    QEL_REG_DIGITS(X, 0)                                                                           \
    QEL_REG_DIGITS(X, 1)                                                                           \
    QEL_REG_DIGITS(X, 2)                                                                           \
    QEL_REG_DIGITS(X, 3)                                                                           \
    QEL_REG_DIGITS(X, 4)                                                                           \
    QEL_REG_DIGITS(X, 5)                                                                           \
    QEL_REG_DIGITS(X, 6)                                                                           \
    QEL_REG_DIGITS(X, 7)                                                                           \
    QEL_REG_DIGITS(X, 8)                                                                           \
    QEL_REG_DIGITS(X, 9)                                                                           \
    QEL_REG_DIGITS(X, A)                                                                           \
    QEL_REG_DIGITS(X, B)                                                                           \
    QEL_REG_DIGITS(X, C)                                                                           \
    QEL_REG_DIGITS(X, D)                                                                           \
    QEL_REG_DIGITS(X, E)                                                                           \
    QEL_REG_DIGITS(X, F)

template <interp_stop Stop>
bool machine::run_loop(char m, vmaddr start, vmaddr *resume, vmaddr *last) {
    // The handler of every instruction: one per row of the code-word list
    // (by its op_id), the unknown word, and the 256 register moves.
    static const void *const handlers[run_handler_count] = {
#define X(id, word, nwords, form, r0, r1, r2, kind, name) &&op_##id,
#include "core/codewords.def"
#undef X
        &&unknown,
#define MOVE_ENTRY(d, s) &&move_##d##s,
        QEL_ALL_MOVES(MOVE_ENTRY)
#undef MOVE_ENTRY
    };
    // A run bounded by the step limit counts every instruction at its
    // dispatch; the other whole runs have no such count at all. A run that
    // stops after a block or a step, for a translator, counts in steps_left
    // when there is a limit, which the translated code counts in too.
    constexpr bool limited = Stop == interp_stop::at_step_limit;
    constexpr bool whole_run = Stop == interp_stop::never || limited;
    const bool budgeted = !whole_run && step_limit != 0;
    uint64_t steps = step_limit;
    // insn is kept where pc alone does not give it: by runs that stop (it is
    // their last instruction), and where positions wrap.
    constexpr bool keep_insn = !whole_run || positions_wrap;
    note_run();
    mode = m;
    const bool tracing = m != 'r';
    // Entries are filled only by a whole run in mode "r": a run that stops
    // after a block or a step works for a translator, which watches the
    // writes into code itself.
    const bool fill = !tracing && whole_run;
    if (whole_run) {
        // Every entry empty: the entries of an earlier run may name code
        // that has changed since.
        decode_miss = &&undecoded;
        empty_decode_cache();
    }
    bool stepped = false;
    // pc: arena offset of the next word, as wide as a host pointer, so that it
    // indexes the arena and the decode cache directly. A handler passes its
    // words first; its instruction is then at AT(its words).
    size_t pc = arena_offset_of(start);
    size_t insn = pc;  // the instruction executing, where keep_insn
    const void *const *cache = decode_cache + decode_cache_lead;
    unsigned char *mem = arena;
    asm("" : "+r"(cache), "+r"(mem));
    uint32_t r0 = reg[R0].u, r1 = reg[R1].u;
    address_reg ra, rb, rc;
    ra = reg[RA].u, rb = reg[RB].u, rc = reg[RC].u;
    // The return-stack depth, in a local as well: a call and a return then
    // neither load nor store it.
    size_t depth = (size_t)sp;

#define SPILL()                                                                                    \
    (reg[R0].u = r0, reg[R1].u = r1, reg[RA].u = ra, reg[RB].u = rb, reg[RC].u = rc,               \
     sp = (host_int)depth)
#define RELOAD()                                                                                   \
    (r0 = reg[R0].u, r1 = reg[R1].u, ra = reg[RA].u, rb = reg[RB].u, rc = reg[RC].u,               \
     depth = (size_t)sp)
#define NEXT                                                                                       \
    do {                                                                                           \
        if (!whole_run) goto undecoded;                                                            \
        if (limited && steps-- == 0) goto out_of_steps;                                            \
        goto *cache[pc];                                                                           \
    } while (0)
// After a jump, call or return: a run that stops after a block stops here,
// unless the run would go on off the end of the arena (a branch not taken
// in its last word): that is this instruction's fault, which `undecoded`
// reports as in a whole run.
#define NEXT_AFTER_TRANSFER                                                                        \
    do {                                                                                           \
        if (Stop == interp_stop::after_block && code_fits(pc, 4)) goto leave;                      \
        NEXT;                                                                                      \
    } while (0)
// Starts a handler of an instruction of n words: pc passes them all.
#define BEGIN(n)                                                                                   \
    do {                                                                                           \
        if (keep_insn) insn = pc;                                                                  \
        pc = code_advance(pc, 4 * (n));                                                            \
    } while (0)
#define AT(n)   (keep_insn ? insn : pc - 4 * (n))
#define OPERAND word_at(mem, AT(2) + 4)
#define VM_PC   vm_address_of(pc)
#define FAULT(what, addr, at)                                                                      \
    do {                                                                                           \
        SPILL();                                                                                   \
        fault_at(*this, what, addr, (uint32_t)(at));                                               \
    } while (0)
// Arena offset of the n bytes at the VM address a, for the instruction at.
#define CHECKED(a, n, what, at)                                                                    \
    ({                                                                                             \
        const vmaddr a_ = (a);                                                                     \
        uint32_t off_;                                                                             \
        if (__builtin_expect(!vm_locate(a_, n, off_), 0)) FAULT(what, a_, at);                     \
        off_;                                                                                      \
    })
// Arena offset of the n bytes at rA + d, as CHECKED(addr_step(ra, d), ...).
#ifdef QEL_INT16
#define CHECKED_RA_PLUS(d, n, what, at) CHECKED(addr_step(ra, d), n, what, at)
#else
// The held rA plus d is the offset itself (modulo 2^32, as the address step
// wraps): the VM address is made only for a fault, where the compiler would
// otherwise make it and take it apart again on every access.
#define CHECKED_RA_PLUS(d, n, what, at)                                                            \
    ({                                                                                             \
        const int32_t d_ = (d);                                                                    \
        const uint32_t off_ = (uint32_t)ra.held + (uint32_t)d_;                                    \
        if (__builtin_expect(off_ > arena_size - (n), 0)) FAULT(what, addr_step(ra, d_), at);      \
        off_;                                                                                      \
    })
#endif
#define READ32(a, at) word_at(mem, CHECKED(a, 4, "read", at))
#define WRITE32(a, v, at)                                                                          \
    do {                                                                                           \
        const uint32_t o_ = CHECKED(a, 4, "write", at);                                            \
        const uint32_t v_ = (v);                                                                   \
        std::memcpy(mem + o_, &v_, 4);                                                             \
        FORGET(o_, 4);                                                                             \
    } while (0)
// After a write of n bytes at arena offset o: the entries of the words they
// overlap are cleared. No translator watches a whole run.
#define FORGET(o, n)                                                                               \
    do {                                                                                           \
        if (!whole_run)                                                                            \
            forget_decoded(o, n);                                                                  \
        else if (any_decoded(cache, o, n))                                                         \
            clear_decoded(o, n);                                                                   \
    } while (0)
// Stores w at rC and advances rC by one word.
#define STORE_AT_RC(w, at)                                                                         \
    do {                                                                                           \
        WRITE32(rc, w, at);                                                                        \
        rc = addr_step(rc, 4);                                                                     \
    } while (0)
// Pushes the return position ret; a full return stack ends the run.
#define PUSH_RETURN(ret)                                                                           \
    do {                                                                                           \
        if (depth > (size_t)stack_size - 1) {                                                      \
            std::fprintf(out, "\nstack overflow\n");                                               \
            run_status = status_failure;                                                           \
            return SPILL(), false;                                                                 \
        }                                                                                          \
        stack[depth++] = (ret);                                                                    \
    } while (0)
// Keeps h as the decoding of the instruction at position `at` (one that
// code_fits and is code_cacheable).
#define FILL_ENTRY(at, h)                                                                          \
    do {                                                                                           \
        const size_t at_ = (at);                                                                   \
        decode_cache[decode_cache_lead + at_] = (h);                                               \
        std::memset(decoded_bytes + at_, 1, 4);                                                    \
        note_decoded((uint32_t)at_);                                                               \
    } while (0)
// Goes on at the VM address target; one outside the arena is reported as
// the execution of that address by the instruction at.
#define JUMP(target, at) pc = CHECKED(target, 4, "execute", at)
// The VM registers by their digit: locals or cells of reg.
#define VMREG_0 r0
#define VMREG_1 r1
#define VMREG_2 reg[2].u
#define VMREG_3 reg[3].u
#define VMREG_4 reg[4].u
#define VMREG_5 reg[5].u
#define VMREG_6 reg[6].u
#define VMREG_7 reg[7].u
#define VMREG_8 reg[8].u
#define VMREG_9 reg[9].u
#define VMREG_A ra
#define VMREG_B rb
#define VMREG_C rc
#define VMREG_D reg[13].u
#define VMREG_E reg[14].u
#define VMREG_F reg[15].u

    // The instruction at fault when pc runs off the end of the arena: the one
    // `undecoded` dispatched last, or a block copy, which moves pc itself.
    // No other instruction can be the one: an instruction is cached only when
    // the word after it lies in the arena, and jumps check their target.
    size_t runoff_insn = pc;
    NEXT;

undecoded : {
    // A run for a translator counts here, before anything of the
    // instruction, as NEXT counts in a limited run. The instruction after a
    // step is not run, but there is none to run when the budget is spent.
    if (budgeted) {
        if (steps_left == 0) goto out_of_steps;
        if (!(Stop == interp_stop::after_step && stepped)) steps_left--;
    }
    // Running off the end of a segment (DOS build): the last instruction run
    // is at fault.
    if (code_wrapped(pc)) {
        SPILL();
        wrap_fault(*this, VM_PC, (uint32_t)runoff_insn);
    }
    if (tracing) {
        SPILL();
        steps_left = steps;  // the debugger's dumps count in it
        if (!tracer_step(VM_PC)) return false;
        steps = steps_left;
    }
    // Away from the arena's end (and, in the DOS build, a segment's) every
    // instruction fits and may be cached: one compare answers for the
    // checks below, which code near the end makes one by one.
    const bool roomy = code_fits(pc, longest_instruction_bytes + 4);
    // Running off the end of the arena: the last instruction run is at fault.
    if (!roomy && !code_fits(pc, 4)) FAULT("execute", VM_PC, runoff_insn);
    const run_decoding decoded = decode_for_run(word_at(mem, pc));
    const uint32_t bytes = decoded.bytes;
    if (!roomy && !code_fits(pc, bytes)) {
        // The operand word lies outside, or (DOS build) past the segment's end.
        const size_t operand = code_advance(pc, 4);
        SPILL();
        if (code_wrapped(operand)) wrap_fault(*this, vm_address_of(operand), (uint32_t)pc);
        fault_at(*this, "execute", vm_address_of(operand), (uint32_t)pc);
    }
    if (Stop == interp_stop::after_step) {
        if (stepped) goto leave;
        stepped = true;
    }
    const void *h = handlers[decoded.handler];
    if (fill && (roomy || code_cacheable(pc, bytes))) FILL_ENTRY(pc, h);
    runoff_insn = pc;
    goto *h;
}

op_mov_r0_im:
    BEGIN(2);
    r0 = OPERAND;
    NEXT;
op_mov_r1_im:
    BEGIN(2);
    r1 = OPERAND;
    NEXT;
op_mov_ra_im:
    BEGIN(2);
    ra = OPERAND;
    NEXT;
op_mov_ra_sva:
    BEGIN(1);
    ra = sva_base;
    NEXT;
    // Code generation at run time: the immediate loads with r0 as their value,
    // and the move r1=r0, laid at rC.
op_q_mov_r0_imr0:
    BEGIN(1);
    STORE_AT_RC(codewords[OP_mov_r0_im].word, AT(1));
    STORE_AT_RC(r0, AT(1));
    NEXT;
op_q_mov_r1_imr0:
    BEGIN(1);
    STORE_AT_RC(codewords[OP_mov_r1_im].word, AT(1));
    STORE_AT_RC(r0, AT(1));
    NEXT;
op_q_mov_ra_imr0:
    BEGIN(1);
    STORE_AT_RC(codewords[OP_mov_ra_im].word, AT(1));
    STORE_AT_RC(r0, AT(1));
    NEXT;
op_q_mov_r1_r0:
    BEGIN(1);
    STORE_AT_RC(move_word(R1, R0), AT(1));
    NEXT;

#define MOVE_HANDLER(d, s)                                                                         \
    move_##d##s : BEGIN(1);                                                                        \
    VMREG_##d = VMREG_##s;                                                                         \
    NEXT;
    QEL_ALL_MOVES(MOVE_HANDLER)
#undef MOVE_HANDLER

op_mov_r0_cont_ra:
    BEGIN(1);
    r0 = READ32(ra, AT(1));
    NEXT;
op_mov_r0_byte_cont_ra:
    BEGIN(1);
    r0 = (uint32_t)(int32_t)(int8_t)mem[CHECKED(ra, 1, "read", AT(1))];
    NEXT;
op_mov_ra_cont_ra:
    BEGIN(1);
    ra = READ32(ra, AT(1));
    NEXT;
op_mov_cont_ra_r0:
    BEGIN(1);
    WRITE32(ra, r0, AT(1));
    NEXT;
op_mov_byte_cont_ra_r0 : {
    BEGIN(1);
    const uint32_t off = CHECKED(ra, 1, "write", AT(1));
    mem[off] = (unsigned char)r0;
    FORGET(off, 1);
    NEXT;
}
op_mov_r0_cont_ra_plus_im:
    BEGIN(2);
    r0 = word_at(mem, CHECKED_RA_PLUS((int32_t)OPERAND / 4 * 4, 4, "read", AT(2)));
    NEXT;
op_mov_cont_ra_plus_im_r0 : {
    BEGIN(2);
    const uint32_t off = CHECKED_RA_PLUS((int32_t)OPERAND / 4 * 4, 4, "write", AT(2));
    std::memcpy(mem + off, &r0, 4);
    FORGET(off, 4);
    NEXT;
}
op_mov_r0_cont_rb_inc:
    BEGIN(1);
    r0 = READ32(rb, AT(1));
    rb = addr_step(rb, 4);
    NEXT;
op_mov_r1_cont_rb_inc:
    BEGIN(1);
    r1 = READ32(rb, AT(1));
    rb = addr_step(rb, 4);
    NEXT;
op_mov_ra_cont_rb_inc:
    BEGIN(1);
    ra = READ32(rb, AT(1));
    rb = addr_step(rb, 4);
    NEXT;
op_mov_cont_dec_rb_r0:
    BEGIN(1);
    rb = addr_step(rb, -4);
    WRITE32(rb, r0, AT(1));
    NEXT;
op_mov_cont_dec_rb_r1:
    BEGIN(1);
    rb = addr_step(rb, -4);
    WRITE32(rb, r1, AT(1));
    NEXT;
op_mov_cont_rc_inc_r0:
    BEGIN(1);
    STORE_AT_RC(r0, AT(1));
    NEXT;

op_add_r0_r1:
    BEGIN(1);
    r0 += r1;
    NEXT;
op_sub_r0_r1:
    BEGIN(1);
    r0 -= r1;
    NEXT;
op_mul_r0_r1:
    BEGIN(1);
    r0 *= r1;
    NEXT;
op_and_r0_r1:
    BEGIN(1);
    r0 &= r1;
    NEXT;
op_xor_r0_r1:
    BEGIN(1);
    r0 ^= r1;
    NEXT;
op_asr_r0:
    BEGIN(1);
    r0 = (uint32_t)((int32_t)r0 >> 1);
    NEXT;

op_bp_depl:
    BEGIN(2);
    if ((int32_t)r0 >= 0) JUMP(addr_step(VM_PC, branch_delta((int32_t)OPERAND)), AT(2));
    NEXT_AFTER_TRANSFER;
op_bz_depl:
    BEGIN(2);
    if (r0 == 0) JUMP(addr_step(VM_PC, branch_delta((int32_t)OPERAND)), AT(2));
    NEXT_AFTER_TRANSFER;
op_bp_ra:
    BEGIN(1);
    if ((int32_t)r0 >= 0) JUMP(ra, AT(1));
    NEXT_AFTER_TRANSFER;
op_bz_ra:
    BEGIN(1);
    if (r0 == 0) JUMP(ra, AT(1));
    NEXT_AFTER_TRANSFER;
op_setbradr:
    BEGIN(1);
    WRITE32(addr_step(ra, 4), (uint32_t)((addr_diff(r0, ra) >> 2) - 2), AT(1));
    NEXT;

op_call_depl:
    BEGIN(2);
    PUSH_RETURN(VM_PC);
    JUMP(addr_step(VM_PC, branch_delta((int32_t)OPERAND)), AT(2));
    NEXT_AFTER_TRANSFER;
op_call_ra:
    BEGIN(1);
    PUSH_RETURN(VM_PC);
    JUMP(ra, AT(1));
    NEXT_AFTER_TRANSFER;
op_endf:
op_ret:
    BEGIN(1);
    if (depth < 1) {
        std::fprintf(out, "\nstack underflow\n");
        return SPILL(), false;
    }
    JUMP(stack[--depth], AT(1));
    NEXT_AFTER_TRANSFER;
op_beginf:
    BEGIN(1);
    NEXT;
op_code : {
    BEGIN(2);
    const size_t at = AT(2);
    const int32_t n = (int32_t)OPERAND;
    for (int32_t i = 0; i < n; i++, pc = code_advance(pc, 4)) {
        if (code_wrapped(pc)) {
            SPILL();
            wrap_fault(*this, VM_PC, (uint32_t)at);
        }
        STORE_AT_RC(READ32(VM_PC, at), at);
    }
    insn = runoff_insn = at;
    NEXT;
}

// Host routines and services may read and write VM memory themselves
// (fault_ip names this instruction in their fault messages) and end the
// run: the registers are spilled first.
#define SERVICE(n)                                                                                 \
    BEGIN(n);                                                                                      \
    SPILL();                                                                                       \
    fault_ip = vm_address_of(AT(n))
op_call_dummy:
op_dummyprint:
    SERVICE(2);
    call_host(OPERAND);
    r0 = reg[R0].u;
    NEXT;
op_callext_ra:
    SERVICE(1);
    call_host(ra);
    r0 = reg[R0].u;
    NEXT;
op_getchar:
    SERVICE(1);
    r0 = (uint32_t)(this->*reader.pgetchr)();
    NEXT;
op_putchar:
    BEGIN(1);
    std::fputc((unsigned char)r0, out);
    NEXT;
op_scanhex:
    SERVICE(1);
    r0 = (uint32_t)f_scanhex();
    NEXT;
op_getword:
    SERVICE(1);
    ra = getword();
    r0 = (uint32_t)word_hex_value(reader.awr);
    NEXT;
op_printhex:
    BEGIN(1);
    f_printhex((int32_t)r0);
    NEXT;
op_printdec:
    BEGIN(1);
    f_printdec((int32_t)r0);
    NEXT;
op_sscandec:
    SERVICE(1);
    r0 = (uint32_t)f_sscandec(r0);
    NEXT;
op_fopen:
    SERVICE(1);
    r0 = f_fopen((int32_t)r0, r1);
    NEXT;
op_fclose:
    BEGIN(1);
    r0 = (uint32_t)f_fclose(r0);
    NEXT;
op_fgetc:
    BEGIN(1);
    r0 = (uint32_t)f_fgetc(r0);
    NEXT;
op_fputc:
    BEGIN(1);
    r0 = (uint32_t)f_fputc(r0, (int32_t)r1);
    NEXT;
op_dumpcode:
    SERVICE(1);
    if (limited) steps_left = steps;  // every line listed counts as a step
    dmpcode();
    if (limited) steps = steps_left;
    NEXT;
op_intbios:
    SERVICE(2);
    intbios(OPERAND);
    RELOAD();
    NEXT;
op_getprocadr:
    BEGIN(1);
    NEXT;
op_initqel:
    SERVICE(1);
    initqel();
    NEXT;
op_exit:
    SPILL();
    finish((int32_t)r0);
#undef SERVICE

    // Rows that never come out of the decoder: the register-move family is
    // decoded into the move handlers, the others are no instructions.
op_mov_r_r:
op_ror_r0:
op_endcode:
unknown : {
    BEGIN(1);
    // The words that follow it and are no instruction either come to this
    // handler next, and nothing but their lines is written between: they
    // are run here, each counted and decoded as NEXT and `undecoded` do,
    // and their lines written together (a write per line cost more than
    // the line). The words near the arena's end, an instruction, the
    // tracer and a run that stops after a step are left to them.
    char *const lines = unknown_lines;
    uint32_t w = word_at(mem, AT(1));
    char *line = put_not_implemented(lines, w);
    if (!tracing && Stop != interp_stop::after_step) {
        for (;;) {
            if (line > lines + unknown_lines_size - not_implemented_room) {
                std::fwrite(lines, 1, (size_t)(line - lines), out);
                line = lines;
            }
            if (!code_fits(pc, longest_instruction_bytes + 4)) break;
            const uint32_t next = word_at(mem, pc);
            if (decode_for_run(next).handler != OP_UNKNOWN) break;
            if ((limited && steps == 0) || (budgeted && steps_left == 0)) {
                std::fwrite(lines, 1, (size_t)(line - lines), out);
                goto out_of_steps;
            }
            if constexpr (!positions_wrap) {
                if (next == w) {
                    // The same word again (the zeros of memory never
                    // written): how many follow, up to the steps left, the
                    // room for their lines and the words away from the
                    // arena's end, is found by a few compares of whole
                    // blocks, and their lines are copies of one.
                    size_t most = (arena_size - (longest_instruction_bytes + 4) - pc) / 4 + 1;
                    if (limited) most = (size_t)std::min<uint64_t>(most, steps);
                    if (budgeted) most = (size_t)std::min<uint64_t>(most, steps_left);
                    char *const first = line;
                    const size_t len = (size_t)(put_not_implemented(first, w) - first);
                    most = std::min(most, (size_t)(lines + unknown_lines_size - first) / len);
                    const size_t n = same_words(mem, pc, most);
                    line = repeat_text(first, len, n);
                    if (limited) steps -= n;
                    if (budgeted) steps_left -= n;
                    if (fill)
                        for (size_t i = 0; i < n; i++) FILL_ENTRY(pc + 4 * i, &&unknown);
                    runoff_insn = insn = pc + 4 * (n - 1);
                    pc += 4 * n;
                    continue;
                }
            }
            if (limited) steps--;
            if (budgeted) steps_left--;
            if (fill) FILL_ENTRY(pc, &&unknown);
            runoff_insn = pc;
            BEGIN(1);
            w = next;
            line = put_not_implemented(line, w);
        }
    }
    std::fwrite(lines, 1, (size_t)(line - lines), out);
    NEXT;
}

out_of_steps:
    SPILL();
    step_limit_reached();

    // A run that stops after a block or a step: pc is the next instruction,
    // insn the last one run.
leave:
    SPILL();
    *resume = VM_PC;
    if (last) *last = vm_address_of(insn);
    return true;

#undef SPILL
#undef RELOAD
#undef NEXT
#undef NEXT_AFTER_TRANSFER
#undef BEGIN
#undef AT
#undef OPERAND
#undef VM_PC
#undef FAULT
#undef CHECKED
#undef CHECKED_RA_PLUS
#undef READ32
#undef WRITE32
#undef FORGET
#undef STORE_AT_RC
#undef PUSH_RETURN
#undef JUMP
#undef FILL_ENTRY
}

template bool machine::run_loop<interp_stop::never>(char, vmaddr, vmaddr *, vmaddr *);
template bool machine::run_loop<interp_stop::after_block>(char, vmaddr, vmaddr *, vmaddr *);
template bool machine::run_loop<interp_stop::after_step>(char, vmaddr, vmaddr *, vmaddr *);
template bool machine::run_loop<interp_stop::at_step_limit>(char, vmaddr, vmaddr *, vmaddr *);

void machine::interp_debug(char m) {
    sp = 0;
    steps_left = step_limit;
    reg[RA].u = reg[RB].u = cod_base;
    vmaddr resume = 0;
    if (step_limit != 0)
        run_loop<interp_stop::at_step_limit>(m, cod_base, &resume, nullptr);
    else
        run_loop<interp_stop::never>(m, cod_base, &resume, nullptr);
}

void machine::interp() {
    // A translated run notes its run itself, once it has seen what the arena holds.
    if (use_translator && run_translated(*this)) return;
    interp_debug('r');
}

void machine::debug() { interp_debug(mode); }
