#include "lookahead.h"
#include <cstring>
#include "core/decode.h"
#include "core/hostint.h"
#include "core/vmmem.h"

namespace {

constexpr int max_inlined_instructions = 24;

// One VM instruction as the walks read it.
struct vm_insn {
    op_id id;
    uint32_t word, operand;  // operand: 0 for a one-word instruction
    uint32_t next;           // the arena offset after it
};

// The instruction at arena offset off; false when it is unknown or does not
// lie wholly in the arena.
bool read_insn(const unsigned char *arena, uint32_t off, vm_insn *in) {
    if (off > arena_size - 4) return false;
    std::memcpy(&in->word, arena + off, 4);
    in->id = decode_fast(in->word);
    if (in->id == OP_UNKNOWN) return false;
    const uint32_t bytes = 4u * codewords[in->id].nwords;
    if (bytes > arena_size - off) return false;
    in->operand = 0;
    if (bytes == 8) std::memcpy(&in->operand, arena + off + 4, 4);
    in->next = off + bytes;
    return true;
}

// Sets only r0 or r1, from registers, an immediate or a load through rA,
// and stores nothing.
bool plain(op_id id) {
    switch (id) {
        case OP_mov_r0_im:
        case OP_mov_r1_im:
        case OP_mov_r0_cont_ra:
        case OP_mov_r0_byte_cont_ra:
        case OP_mov_r0_cont_ra_plus_im:
        case OP_add_r0_r1:
        case OP_sub_r0_r1:
        case OP_mul_r0_r1:
        case OP_and_r0_r1:
        case OP_xor_r0_r1:
        case OP_asr_r0: return true;
        default: return false;
    }
}

bool is_push(op_id id) { return id == OP_mov_cont_dec_rb_r0 || id == OP_mov_cont_dec_rb_r1; }
bool is_pop(op_id id) {
    return id == OP_mov_r0_cont_rb_inc || id == OP_mov_r1_cont_rb_inc ||
           id == OP_mov_ra_cont_rb_inc;
}
// A move from or to rB, or (or_ra) to rA.
bool moves_rb(const vm_insn &in, bool or_ra) {
    if (in.id != OP_mov_r_r) return false;
    const uint32_t d = (in.word >> 8) & 15, s = in.word & 15;
    return d == RB || s == RB || (or_ra && d == RA);
}

// Walks the straight run of VM code from arena offset off, at most n
// instructions, going on in the routines a block would run through at their
// calls; visit(instruction) returns false to stop. Stops at what it cannot
// read.
template <class Visit>
void walk(const unsigned char *arena, uint32_t off, int n, Visit visit) {
    for (int i = 0; i < n; i++) {
        vm_insn in;
        if (!read_insn(arena, off, &in)) return;
        if (in.id == OP_call_depl) {
            const vmaddr target =
                addr_step(arena_base + in.next, branch_delta((int32_t)in.operand));
            if (!vm_valid(target, 4) || !inlinable(arena, target - arena_base)) return;
            off = target - arena_base;
            continue;
        }
        if (!visit(in)) return;
        off = in.next;
    }
}

}  // namespace

bool inlinable(const unsigned char *arena, uint32_t off) {
    for (int n = 0; n < max_inlined_instructions; n++) {
        vm_insn in;
        if (!read_insn(arena, off, &in)) return false;
        if (in.id == OP_ret || in.id == OP_endf) return true;
        switch (in.id) {
            case OP_mov_r_r:
            case OP_mov_ra_im:
            case OP_mov_ra_sva:
            case OP_mov_ra_cont_ra:
            case OP_mov_cont_ra_r0:
            case OP_mov_byte_cont_ra_r0:
            case OP_mov_cont_ra_plus_im_r0:
            case OP_mov_cont_rc_inc_r0:
            case OP_setbradr: break;
            default:
                if (!plain(in.id) && !is_push(in.id) && !is_pop(in.id)) return false;
        }
        off = in.next;
    }
    return false;
}

int32_t neighbour_store(const unsigned char *arena, uint32_t off, bool through_rb, int32_t disp) {
    int32_t found = 0, above = 0;
    int32_t rel = 0;  // where rB stands above the stored word
    op_id before = OP_UNKNOWN;
    walk(arena, off, 16, [&](const vm_insn &in) {
        // A push of the register just popped stores nothing (emit.cpp).
        const bool forwarded =
            (in.id == OP_mov_cont_dec_rb_r0 && before == OP_mov_r0_cont_rb_inc) ||
            (in.id == OP_mov_cont_dec_rb_r1 && before == OP_mov_r1_cont_rb_inc);
        before = in.id;
        int32_t at = 1;  // the displacement of a store through rA; 1: none
        if (is_push(in.id)) {
            rel -= 4;
            if (through_rb && !forwarded && rel == -4) found = -4;
            if (through_rb && !forwarded && rel == 4) above = 4;
        } else if (in.id == OP_mov_r0_cont_rb_inc || in.id == OP_mov_r1_cont_rb_inc) {
            rel += 4;
        } else if (in.id == OP_mov_cont_ra_r0) {
            at = 0;
        } else if (in.id == OP_mov_cont_ra_plus_im_r0) {
            at = (int32_t)in.operand / 4 * 4;
        } else if (in.id == OP_mov_r_r) {
            if (moves_rb(in, true)) return false;
        } else if (!plain(in.id) && in.id != OP_mov_byte_cont_ra_r0 &&
                   in.id != OP_mov_cont_rc_inc_r0 && in.id != OP_setbradr && in.id != OP_bp_depl &&
                   in.id != OP_bz_depl) {
            return false;
        }
        if (!through_rb && at != 1 && (at - disp == 4 || at - disp == -4)) found = at - disp;
        return found == 0;
    });
    return found ? found : above;
}

bool popped_soon(const unsigned char *arena, uint32_t off) {
    bool popped = false;
    int32_t rel = 0;  // where rB stands above the pushed word
    walk(arena, off, 8, [&](const vm_insn &in) {
        if (is_pop(in.id)) {
            popped = rel == 0;
            rel += 4;
            return !popped;
        }
        if (is_push(in.id)) {
            rel -= 4;
            return rel != 0;  // a push over it
        }
        if (in.id == OP_mov_r_r) return !moves_rb(in, false);
        return plain(in.id) || in.id == OP_mov_ra_im || in.id == OP_mov_ra_cont_ra ||
               in.id == OP_bp_depl || in.id == OP_bz_depl;
    });
    return popped;
}

bool pushed_again(const unsigned char *arena, uint32_t off) {
    bool again = false;
    int pops = 0;
    int32_t rel = 0;  // where rB stands above the pushed word
    walk(arena, off, 8, [&](const vm_insn &in) {
        if (is_pop(in.id)) {
            if (rel == 0 && ++pops > 1) return false;
            rel += 4;
            return true;
        }
        if (is_push(in.id)) {
            rel -= 4;
            again = rel == 0;
            return !again;
        }
        if (in.id == OP_mov_r_r) return !moves_rb(in, false);
        return in.id == OP_mov_r0_im || in.id == OP_mov_r1_im || in.id == OP_mov_ra_im ||
               in.id == OP_add_r0_r1 || in.id == OP_sub_r0_r1 || in.id == OP_mul_r0_r1 ||
               in.id == OP_and_r0_r1 || in.id == OP_xor_r0_r1 || in.id == OP_asr_r0 ||
               in.id == OP_bp_depl || in.id == OP_bz_depl;
    });
    return again;
}
