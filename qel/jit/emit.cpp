// The emitter: VM code words to x86-64 code, with xbyak.
//
// Register use of generated code:
//   r15        base of the VM address space (vmspace.h)
//   rdi        the machine: the VM registers not held in host registers,
//              the return stack and its depth
//   ebx ebp r8d r9d r10d r12d r13d r14d
//              the VM registers r0 r1 r2 r3 r4 rA rB rC, each a 32-bit
//              value with the upper half of its host register zero, so that
//              it can index VM memory directly
//   eax ecx edx esi r11
//              scratch; ecx carries the VM pc to the stubs
// Between the stubs, rsp stays 16-byte aligned, ready for a call.
#include <xbyak/xbyak.h>
#include <deque>
#include "core/decode.h"
#include "core/hostint.h"
#include "jit.h"

namespace {

using namespace Xbyak;
using namespace Xbyak::util;

constexpr int max_block_instructions = 200;

// The host register of a VM register, or null for one kept in the machine.
const Reg32 *held(int vm) {
    switch (vm) {
        case R0: return &ebx;
        case R1: return &ebp;
        case R2: return &r8d;
        case 3: return &r9d;
        case 4: return &r10d;
        case RA: return &r12d;
        case RB: return &r13d;
        case RC: return &r14d;
        default: return nullptr;
    }
}

class block_writer : public CodeGenerator {
public:
    block_writer(const emit_env &env, unsigned char *code, size_t room)
        : CodeGenerator(room, code), env_(env) {}

    void stubs(jit_stubs *s);
    // Returns the arena offset after the VM code translated.
    uint32_t block(uint32_t start);

private:
    const emit_env &env_;
    vmaddr vp_ = 0;  // VM address of the instruction being translated

    Address shared_word(size_t field) {
        return dword[r15 + env_.space->shared_disp() + (int32_t)field];
    }
    Address vm_reg(int i) { return dword[rdi + env_.reg_disp + 4 * i]; }
    Address slot_of(vmaddr target) {
        return qword[r15 + env_.space->slots_disp() + (int32_t)((target - arena_base) * 8)];
    }
    // rB as the VM sees it is r13d + rb_delta_: pushes and pops address
    // the data stack relative to r13d and step rb_delta_ alone; the sum is
    // written back to r13d wherever code leaves the block or reads rB.
    int32_t rb_delta_ = 0;
    void fix_rb() {
        if (rb_delta_) add(r13d, rb_delta_);
    }
    void flush_rb() {
        fix_rb();
        rb_delta_ = 0;
    }
    // A fault site; at a fault there, rB is r13d + rb_delta_ + rb_extra.
    void site(uint8_t kind, const Reg32 &addr, int32_t disp = 0, int32_t rb_extra = 0) {
        env_.sites->push_back({getCurr(), vp_, kind, (uint8_t)addr.getIdx(), (int8_t)disp,
                               (int8_t)(rb_delta_ + rb_extra)});
    }

    void load_held(bool store);
    void move(int d, int s);
    void to_vm(vmaddr target);
    void continue_at(uint32_t off, vmaddr prev);
    void jump_indirect(const Reg32 &target);
    void step_exit(vmaddr pc);
    void fault_exit(uint32_t kind, const Reg32 *addr, vmaddr addr_value, vmaddr insn);
    void watched_store(const Reg32 &addr, uint32_t n, uint32_t next_off, int32_t disp = 0);
    // A store's call for bytes that translated code covers, laid after the block.
    struct slow_store {
        Label entry, back;
        Reg32 addr;
        uint32_t n, next_off;
        int32_t disp, rb_delta;
        vmaddr vp;
    };
    std::deque<slow_store> slow_paths_;
    void slow_paths();
    uint32_t block_body(uint32_t start);
    uint32_t push_pop(const Reg32 &value, uint32_t pop_word, uint32_t next);
    bool push_return(vmaddr ret);
    bool instruction(uint32_t w, op_id id, uint32_t off, uint32_t *next, bool *ends);
    op_id prev_id_ = OP_UNKNOWN;  // the instruction before, in this block
    uint32_t prev_operand_ = 0;
};

// --- stubs -------------------------------------------------------------------

// Loads (or stores) the held VM registers from (into) the machine.
void block_writer::load_held(bool store) {
    for (int i = 0; i < nregs; i++)
        if (const Reg32 *h = held(i)) {
            if (store)
                mov(vm_reg(i), *h);
            else
                mov(*h, vm_reg(i));
        }
}

void block_writer::stubs(jit_stubs *s) {
    Label leave;
    s->enter =
        reinterpret_cast<uint64_t (*)(machine *, const void *)>(const_cast<uint8_t *>(getCurr()));
    for (const Reg64 &r : {rbx, rbp, r12, r13, r14, r15}) push(r);
    sub(rsp, 8);
    mov(r15, reinterpret_cast<uint64_t>(env_.space->base));
    load_held(false);
    jmp(rsi);

    s->miss = getCurr();
    mov(eax, ecx);
    jmp(leave, T_NEAR);

    s->step = getCurr();
    mov(eax, ecx);
    mov(rdx, uint64_t(EXIT_STEP) << 32);
    or_(rax, rdx);
    jmp(leave, T_NEAR);

    s->fault = getCurr();
    mov(rax, uint64_t(EXIT_FAULT) << 32);

    L(leave);
    load_held(true);
    add(rsp, 8);
    for (const Reg64 &r : {r15, r14, r13, r12, rbp, rbx}) pop(r);
    ret();
}

// --- control ------------------------------------------------------------------

// Goes on at the VM address target (inside the arena): its block, or the
// dispatcher through the miss stub.
void block_writer::to_vm(vmaddr target) {
    fix_rb();
    mov(ecx, target);
    jmp(slot_of(target));
}

// Falls through to the instruction at arena offset off, after the one at
// prev: running off the end of the arena is prev's fault, as in the
// interpreter.
void block_writer::continue_at(uint32_t off, vmaddr prev) {
    if (off > arena_size - 4)
        fault_exit(FAULT_EXECUTE, nullptr, arena_base + off, prev);
    else
        to_vm(arena_base + off);
}

// Jumps to the VM address in target; one outside the arena is this
// instruction's fault.
void block_writer::jump_indirect(const Reg32 &target) {
    Label inside;
    if (target != ecx) mov(ecx, target);
    lea(eax, ptr[rcx - (int32_t)arena_base]);
    cmp(eax, arena_size - 4);
    jbe(inside, T_NEAR);
    fault_exit(FAULT_EXECUTE, &ecx, 0, vp_);
    L(inside);
    fix_rb();
    jmp(qword[r15 + rax * 8 + env_.space->slots_disp()]);
}

void block_writer::step_exit(vmaddr pc) {
    fix_rb();
    mov(ecx, pc);
    jmp(env_.stubs->step, T_NEAR);
}

void block_writer::fault_exit(uint32_t kind, const Reg32 *addr, vmaddr addr_value, vmaddr insn) {
    fix_rb();
    mov(shared_word(offsetof(jit_shared, fault_kind)), kind);
    if (addr)
        mov(shared_word(offsetof(jit_shared, fault_addr)), *addr);
    else
        mov(shared_word(offsetof(jit_shared, fault_addr)), addr_value);
    mov(shared_word(offsetof(jit_shared, fault_insn)), insn);
    jmp(env_.stubs->fault, T_NEAR);
}

// After a store of n bytes at the VM address in addr: when they meet
// translated code, the blocks there are dropped, and if any was, the run
// returns to the dispatcher at the next instruction (the running block may be
// stale now).
// The check is inline; the call it makes when the bytes meet translated code
// is laid out of line, after the block (slow_paths), so that the usual
// store runs straight on.
void block_writer::watched_store(const Reg32 &addr, uint32_t n, uint32_t next_off, int32_t disp) {
    slow_paths_.emplace_back();
    slow_store &p = slow_paths_.back();
    p.addr = addr;
    p.n = n;
    p.next_off = next_off;
    p.disp = disp;
    p.rb_delta = rb_delta_;
    p.vp = vp_;
    const int32_t w = env_.space->watch_disp() + disp;
    if (n == 4)
        cmp(dword[r15 + addr.cvt64() + w], 0);
    else
        cmp(byte[r15 + addr.cvt64() + w], 0);
    jne(p.entry, T_NEAR);
    L(p.back);
}

void block_writer::slow_paths() {
    for (slow_store &p : slow_paths_) {
        L(p.entry);
        rb_delta_ = p.rb_delta;
        vp_ = p.vp;
        for (const Reg64 &r : {rdi, r8, r9, r10}) push(r);
        lea(esi, ptr[p.addr.cvt64() + p.disp]);
        mov(rdi, reinterpret_cast<uint64_t>(env_.owner));
        mov(edx, p.n);
        mov(rax, reinterpret_cast<uint64_t>(&jit_code_written));
        call(rax);
        for (const Reg64 &r : {r10, r9, r8, rdi}) pop(r);
        test(al, al);
        je(p.back, T_NEAR);
        continue_at(p.next_off, vp_);
    }
}

// Pushes ret on the return stack; a full stack is the interpreter's to
// report. False: nothing more to translate.
bool block_writer::push_return(vmaddr ret) {
    Label room;
    mov(eax, dword[rdi + env_.sp_disp]);
    cmp(eax, stack_size - 1);
    jle(room, T_NEAR);
    step_exit(vp_);
    L(room);
    mov(dword[rdi + rax * 4 + env_.stack_disp], ret);
    add(eax, 1);
    mov(dword[rdi + env_.sp_disp], eax);
    return true;
}

// --- instructions -------------------------------------------------------------

// The pop that may follow a push: the register it loads, or null.
const Reg32 *popped(uint32_t w) {
    switch (decode_fast(w)) {
        case OP_mov_r0_cont_rb_inc: return &ebx;
        case OP_mov_r1_cont_rb_inc: return &ebp;
        case OP_mov_ra_cont_rb_inc: return &r12d;
        default: return nullptr;
    }
}

// A push of value and the pop right after it (pop_word, at arena offset
// next): the word goes to rB - 4 as the push puts it there, the popped
// register takes the value, and rB stays. Returns the offset after the pop.
uint32_t block_writer::push_pop(const Reg32 &value, uint32_t pop_word, uint32_t next) {
    const Reg32 &to = *popped(pop_word);
    const int32_t slot = rb_delta_ - 4;
    site(FAULT_WRITE, r13d, slot, -4);
    mov(dword[r15 + r13 + slot], value);
    if (to != value) mov(to, value);
    watched_store(r13d, 4, next + 4, slot);
    return next + 4;
}

void block_writer::move(int d, int s) {
    if (s == RB) flush_rb();
    if (d == RB) rb_delta_ = 0;  // the steps not yet made no longer matter
    const Reg32 *hd = held(d), *hs = held(s);
    if (hd && hs) {
        if (d != s) mov(*hd, *hs);
    } else if (hd) {
        mov(*hd, vm_reg(s));
    } else if (hs) {
        mov(vm_reg(d), *hs);
    } else {
        mov(eax, vm_reg(s));
        mov(vm_reg(d), eax);
    }
}

// Translates one instruction at arena offset off (next: after it). False
// when it is one for the interpreter (nothing emitted). *ends: the block
// ends after it.
bool block_writer::instruction(uint32_t w, op_id id, uint32_t off, uint32_t *next_io, bool *ends) {
    const uint32_t next = *next_io;
    // The word after this instruction, when it lies in the arena with room
    // for a word after it (a pop fused with a push needs nothing more).
    uint32_t after = 0;
    if (next <= arena_size - 8) std::memcpy(&after, env_.space->arena + next, 4);
    uint32_t operand = 0;
    if (next - off == 8) std::memcpy(&operand, env_.space->arena + off + 4, 4);
    const vmaddr next_vp = arena_base + next;
    *ends = false;
    auto branch_target = [&] { return addr_step(next_vp, branch_delta((int32_t)operand)); };
    auto conditional = [&](bool zero_test, vmaddr target) {
        Label stay;
        test(ebx, ebx);
        if (zero_test)
            jnz(stay, T_NEAR);
        else
            js(stay, T_NEAR);
        if (vm_valid(target, 4))
            to_vm(target);
        else
            fault_exit(FAULT_EXECUTE, nullptr, target, vp_);
        L(stay);
    };
    switch (id) {
        case OP_mov_r_r: move((w >> 8) & 15, w & 15); break;
        case OP_mov_r0_im: mov(ebx, operand); break;
        case OP_mov_r1_im: mov(ebp, operand); break;
        case OP_mov_ra_im: mov(r12d, operand); break;
        case OP_mov_ra_sva: mov(r12d, sva_base); break;

        case OP_mov_r0_cont_ra:
            site(FAULT_READ, r12d);
            mov(ebx, dword[r15 + r12]);
            break;
        case OP_mov_r0_byte_cont_ra:
            site(FAULT_READ, r12d);
            movsx(ebx, byte[r15 + r12]);
            break;
        case OP_mov_ra_cont_ra:
            site(FAULT_READ, r12d);
            mov(r12d, dword[r15 + r12]);
            break;
        case OP_mov_cont_ra_r0:
            site(FAULT_WRITE, r12d);
            mov(dword[r15 + r12], ebx);
            watched_store(r12d, 4, next);
            break;
        case OP_mov_byte_cont_ra_r0:
            site(FAULT_WRITE, r12d);
            mov(byte[r15 + r12], bl);
            watched_store(r12d, 1, next);
            break;
        case OP_mov_r0_cont_ra_plus_im:
            lea(ecx, ptr[r12 + (int32_t)operand / 4 * 4]);
            site(FAULT_READ, ecx);
            mov(ebx, dword[r15 + rcx]);
            break;
        case OP_mov_cont_ra_plus_im_r0:
            lea(ecx, ptr[r12 + (int32_t)operand / 4 * 4]);
            site(FAULT_WRITE, ecx);
            mov(dword[r15 + rcx], ebx);
            watched_store(ecx, 4, next);
            break;
        case OP_mov_r0_cont_rb_inc:
        case OP_mov_r1_cont_rb_inc:
        case OP_mov_ra_cont_rb_inc: {
            const Reg32 &d = id == OP_mov_r0_cont_rb_inc   ? ebx
                             : id == OP_mov_r1_cont_rb_inc ? ebp
                                                           : r12d;
            if (rb_delta_ > 100) flush_rb();
            site(FAULT_READ, r13d, rb_delta_);
            mov(d, dword[r15 + r13 + rb_delta_]);
            rb_delta_ += 4;
            break;
        }
        case OP_mov_cont_dec_rb_r0:
        case OP_mov_cont_dec_rb_r1:
            if (rb_delta_ < -100) flush_rb();
            if (popped(after)) {
                *next_io = push_pop(id == OP_mov_cont_dec_rb_r0 ? ebx : ebp, after, next);
                break;
            }
            rb_delta_ -= 4;
            site(FAULT_WRITE, r13d, rb_delta_);
            mov(dword[r15 + r13 + rb_delta_], id == OP_mov_cont_dec_rb_r0 ? ebx : ebp);
            watched_store(r13d, 4, next, rb_delta_);
            break;
        case OP_mov_cont_rc_inc_r0:
            mov(ecx, r14d);
            site(FAULT_WRITE, ecx);
            mov(dword[r15 + rcx], ebx);
            add(r14d, 4);
            watched_store(ecx, 4, next);
            break;
        case OP_setbradr:
            lea(ecx, ptr[r12 + 4]);
            mov(eax, ebx);
            sub(eax, r12d);
            sar(eax, 2);
            sub(eax, 2);
            site(FAULT_WRITE, ecx);
            mov(dword[r15 + rcx], eax);
            watched_store(ecx, 4, next);
            break;

        case OP_add_r0_r1: add(ebx, ebp); break;
        case OP_sub_r0_r1: sub(ebx, ebp); break;
        case OP_mul_r0_r1: imul(ebx, ebp); break;
        case OP_and_r0_r1: and_(ebx, ebp); break;
        case OP_xor_r0_r1: xor_(ebx, ebp); break;
        case OP_asr_r0: sar(ebx, 1); break;

        case OP_bp_depl: conditional(false, branch_target()); break;
        case OP_bz_depl: conditional(true, branch_target()); break;
        case OP_bp_ra:
        case OP_bz_ra: {
            Label stay;
            test(ebx, ebx);
            if (id == OP_bz_ra)
                jnz(stay, T_NEAR);
            else
                js(stay, T_NEAR);
            jump_indirect(r12d);
            L(stay);
            break;
        }
        case OP_call_depl: {
            push_return(next_vp);
            const vmaddr target = branch_target();
            if (vm_valid(target, 4))
                to_vm(target);
            else
                fault_exit(FAULT_EXECUTE, nullptr, target, vp_);
            *ends = true;
            break;
        }
        case OP_call_ra:
            push_return(next_vp);
            if (prev_id_ == OP_mov_ra_im && vm_valid(prev_operand_, 4))
                to_vm(prev_operand_);
            else
                jump_indirect(r12d);
            *ends = true;
            break;
        case OP_ret:
        case OP_endf: {
            Label some;
            mov(eax, dword[rdi + env_.sp_disp]);
            test(eax, eax);
            jg(some, T_NEAR);
            step_exit(vp_);  // underflow: the interpreter reports it
            L(some);
            sub(eax, 1);
            mov(dword[rdi + env_.sp_disp], eax);
            mov(ecx, dword[rdi + rax * 4 + env_.stack_disp]);
            jump_indirect(ecx);
            *ends = true;
            break;
        }
        case OP_beginf:
        case OP_getprocadr:
        case OP_intbios:  // no software interrupts on this host
            break;
        default: return false;  // host services, code generation forms, exit, unknown words
    }
    prev_id_ = id;
    prev_operand_ = operand;
    return true;
}

uint32_t block_writer::block(uint32_t start) {
    const uint32_t end = block_body(start);
    slow_paths();
    return end;
}

uint32_t block_writer::block_body(uint32_t start) {
    uint32_t off = start;
    vmaddr prev = 0;
    for (int n = 0;; n++) {
        if (n == max_block_instructions) {
            continue_at(off, prev);
            return off;
        }
        if (off > arena_size - 4) {  // only after an instruction: blocks start inside
            fault_exit(FAULT_EXECUTE, nullptr, arena_base + off, prev);
            return off;
        }
        uint32_t w;
        std::memcpy(&w, env_.space->arena + off, 4);
        const op_id id = decode_fast(w);
        const uint32_t bytes = id == OP_UNKNOWN ? 4 : 4u * codewords[id].nwords;
        vp_ = arena_base + off;
        if (bytes > arena_size - off) {
            fault_exit(FAULT_EXECUTE, nullptr, vp_ + 4, vp_);
            return off;
        }
        bool ends = false;
        uint32_t next = off + bytes;
        if (!instruction(w, id, off, &next, &ends)) {
            if (n > 0) step_exit(vp_);
            return off;
        }
        prev = next - off > bytes ? arena_base + off + bytes : vp_;  // a fused pop ran last
        off = next;
        if (ends) return off;
    }
}

}  // namespace

size_t emit_stubs(const emit_env &env, unsigned char *code, size_t room, jit_stubs *stubs) {
    try {
        block_writer g(env, code, room);
        g.stubs(stubs);
        return g.getSize();
    } catch (const Xbyak::Error &) {
        return 0;
    }
}

bool emit_block(const emit_env &env, uint32_t start, unsigned char *code, size_t room,
                const void **entry, size_t *used, uint32_t *end) {
    const size_t sites_before = env.sites->size();
    try {
        block_writer g(env, code, room);
        *end = g.block(start);
        *entry = code;
        *used = g.getSize();
        return true;
    } catch (const Xbyak::Error &) {
        env.sites->resize(sites_before);
        return false;
    }
}
