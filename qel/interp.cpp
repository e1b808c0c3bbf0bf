// The interpreter loop: one fetch, one exact decode and one dispatch per
// instruction, no allocation. In the modes other than "r" the tracer step
// runs before every instruction.
#include "decode.h"
#include "hostint.h"
#include "vmmem.h"

int run_status;

namespace {

inline uint32_t fetch(vmaddr a) {
    if (a - arena_base > arena_size - 4) vm_fault("execute", a);
    uint32_t v;
    std::memcpy(&v, arena + (a - arena_base), 4);
    return v;
}

// Stores w at rC and advances rC by one word.
inline void store_at_rc(uint32_t w) {
    store32(reg[RC].u, w);
    reg[RC].u = addr_step(reg[RC].u, 4);
}

// r0 = routine(r0 .. r7) for the host routine at address a.
void call_host(vmaddr a) {
    host_routine fn = host_routine_at(a);
    if (!fn) vm_fault("call of an address that is no host routine", a);
    int32_t args[8];
    for (int i = 0; i < 8; i++) args[i] = host_int_arg(reg[i].i);
    reg[R0].i = host_int_result(fn(args));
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
    if (overflow) v = ~(uint64_t)0;
    if (negative) v = (uint64_t)0 - v;
    return (int32_t)host_read_hex((uint32_t)v);
}

bool push_return(vmaddr ret) {
    if (sp > stack_size - 1) {
        std::printf("\nstack overflow\n");
        run_status = status_failure;
        return false;
    }
    stack[sp++] = ret;
    return true;
}

} // namespace

void interp_debug(char m) {
    build_decoder();
    mode = m;
    const bool tracing = m != 'r';
    codeptr cp = cod_base;
    sp = 0;
    reg[RA].u = reg[RB].u = cod_base;
    any *const r = reg;
    for (;;) {
        if (tracing && !tracer_step(cp)) return;
        fault_ip = cp;
        const uint32_t w = fetch(cp);
        cp += 4;
        switch (decode_fast(w)) {
        case OP_mov_r0_im: r[R0].u = fetch(cp); cp += 4; break;
        case OP_mov_r1_im: r[R1].u = fetch(cp); cp += 4; break;
        case OP_mov_ra_im: r[RA].u = fetch(cp); cp += 4; break;
        case OP_mov_ra_sva: r[RA].u = sva_base; break;
        case OP_q_mov_r0_imr0: store_at_rc(0x0021000F); store_at_rc(r[R0].u); break;
        case OP_q_mov_r1_imr0: store_at_rc(0x0001010F); store_at_rc(r[R0].u); break;
        case OP_q_mov_ra_imr0: store_at_rc(0x00210A0F); store_at_rc(r[R0].u); break;
        case OP_q_mov_r1_r0: store_at_rc(0x00010100); break;
        case OP_mov_r_r: r[(w >> 8) & 15] = r[w & 15]; break;
        case OP_mov_r0_cont_ra: r[R0].u = load32(r[RA].u); break;
        case OP_mov_r0_byte_cont_ra: r[R0].i = (int8_t)load8(r[RA].u); break;
        case OP_mov_ra_cont_ra: r[RA].u = load32(r[RA].u); break;
        case OP_mov_cont_ra_r0: store32(r[RA].u, r[R0].u); break;
        case OP_mov_byte_cont_ra_r0: store8(r[RA].u, (unsigned char)r[R0].u); break;
        case OP_mov_r0_cont_ra_plus_im: {
            int32_t d = (int32_t)fetch(cp);
            cp += 4;
            r[R0].u = load32(addr_step(r[RA].u, d / 4 * 4));
            break;
        }
        case OP_mov_cont_ra_plus_im_r0: {
            int32_t d = (int32_t)fetch(cp);
            cp += 4;
            store32(addr_step(r[RA].u, d / 4 * 4), r[R0].u);
            break;
        }
        case OP_mov_r0_cont_rb_inc: r[R0].u = load32(r[RB].u); r[RB].u = addr_step(r[RB].u, 4); break;
        case OP_mov_r1_cont_rb_inc: r[R1].u = load32(r[RB].u); r[RB].u = addr_step(r[RB].u, 4); break;
        case OP_mov_ra_cont_rb_inc: r[RA].u = load32(r[RB].u); r[RB].u = addr_step(r[RB].u, 4); break;
        case OP_mov_cont_dec_rb_r0: r[RB].u = addr_step(r[RB].u, -4); store32(r[RB].u, r[R0].u); break;
        case OP_mov_cont_dec_rb_r1: r[RB].u = addr_step(r[RB].u, -4); store32(r[RB].u, r[R1].u); break;
        case OP_mov_cont_rc_inc_r0: store_at_rc(r[R0].u); break;
        case OP_add_r0_r1: r[R0].u += r[R1].u; break;
        case OP_sub_r0_r1: r[R0].u -= r[R1].u; break;
        case OP_mul_r0_r1: r[R0].u *= r[R1].u; break;
        case OP_and_r0_r1: r[R0].u &= r[R1].u; break;
        case OP_xor_r0_r1: r[R0].u ^= r[R1].u; break;
        case OP_asr_r0: r[R0].i >>= 1; break;
        case OP_bp_depl: {
            int32_t d = (int32_t)fetch(cp);
            cp += 4;
            if (r[R0].i >= 0) cp = addr_step(cp, branch_delta(d));
            break;
        }
        case OP_bz_depl: {
            int32_t d = (int32_t)fetch(cp);
            cp += 4;
            if (r[R0].i == 0) cp = addr_step(cp, branch_delta(d));
            break;
        }
        case OP_bp_ra: if (r[R0].i >= 0) cp = r[RA].u; break;
        case OP_bz_ra: if (r[R0].i == 0) cp = r[RA].u; break;
        case OP_setbradr:
            store32(addr_step(r[RA].u, 4), (uint32_t)((addr_diff(r[R0].u, r[RA].u) >> 2) - 2));
            break;
        case OP_call_depl: {
            if (sp > stack_size - 1) { push_return(0); return; }
            int32_t d = (int32_t)fetch(cp);
            cp += 4;
            push_return(cp);
            cp = addr_step(cp, branch_delta(d));
            break;
        }
        case OP_call_ra:
            if (!push_return(cp)) return;
            cp = r[RA].u;
            break;
        case OP_endf:
        case OP_ret:
            if (sp < 1) {
                std::printf("\nstack underflow\n");
                return;
            }
            cp = stack[--sp];
            break;
        case OP_beginf: break;
        case OP_code: {
            int32_t n = (int32_t)fetch(cp);
            cp += 4;
            for (int32_t i = 0; i < n; i++, cp += 4) store_at_rc(fetch(cp));
            break;
        }
        case OP_call_dummy:
        case OP_dummyprint: {
            vmaddr a = fetch(cp);
            cp += 4;
            call_host(a);
            break;
        }
        case OP_callext_ra: call_host(r[RA].u); break;
        case OP_getchar: r[R0].i = pgetchr(); break;
        case OP_putchar: std::putchar((unsigned char)r[R0].u); break;
        case OP_scanhex: r[R0].i = f_scanhex(); break;
        case OP_getword:
            r[RA].u = getword();
            r[R0].i = word_hex_value(awr);
            break;
        case OP_printhex: f_printhex(r[R0].i); break;
        case OP_printdec: f_printdec(r[R0].i); break;
        case OP_sscandec: r[R0].i = f_sscandec(r[R0].u); break;
        case OP_fopen: r[R0].u = f_fopen(r[R0].i, r[R1].u); break;
        case OP_fclose: r[R0].i = f_fclose(r[R0].u); break;
        case OP_fgetc: r[R0].i = f_fgetc(r[R0].u); break;
        case OP_fputc: r[R0].i = f_fputc(r[R0].u, r[R1].i); break;
        case OP_dumpcode: dmpcode(); break;
        case OP_intbios: (void)fetch(cp); cp += 4; break;   // no software interrupts on this host
        case OP_getprocadr: break;
        case OP_initqel: initqel(); break;
        case OP_exit: finish(r[R0].i); break;
        default:
            std::printf("Instruction %X not implemented\n", w);
            break;
        }
    }
}

void interp() { interp_debug('r'); }
void debug() { interp_debug(mode); }
