// The emitter: VM code words to x86-64 code, with xbyak.
//
// The host registers have the roles of registers.h. Between the stubs, rsp
// stays 16-byte aligned, ready for a call.
//
// The code is written in the writable view of the code space and runs from
// its executable view (vmspace.h): the two lie at the same distance
// everywhere, so relative jumps between blocks and stubs come out the same
// in both, and every address that is kept (a block's entry, a stub, a fault
// site) is taken in the executable view.
//
// Calls and returns are host calls and returns: a VM call pushes its return
// position on the VM return stack, as the interpreter does, and then makes
// a host call to its target's block, so that the host code after the call
// is the translation of the code the VM returns to. Every VM return
// position pushed since the run last entered generated code has its host
// return address on the host stack; those below jit_shared::native_floor
// (pushed by the interpreter, or in an earlier entry) have none. A return
// above the floor is a host return, to a block start known when the call
// was translated; one at the floor takes its target from the VM return
// stack, checks it, goes through the slot table and lowers the floor. Every
// way back to the dispatcher drops the host frames (the leave stub takes the
// host stack pointer back to where the entry stub left it), and so does every
// drop of a translated block, so that no host return address outlives the
// code it returns to.
//
// A run with a step limit counts its steps in the machine's steps_left: a
// block first checks that the budget holds all its instructions (else its
// first instruction goes to the interpreter, which counts it), and every way
// out of the block takes off what ran before it.
#include <xbyak/xbyak.h>
#include <deque>
#include "core/decode.h"
#include "core/hostint.h"
#include "jit.h"
#include "lookahead.h"
#include "registers.h"

namespace {

using namespace Xbyak;
using namespace Xbyak::util;

constexpr int max_block_instructions = 200;

// The host registers of generated code (registers.h).
const Reg64 vm_base(host::base), vm_machine(host::machine_ptr);
const Reg32 vm_r0(host::of_vm[R0]), vm_r1(host::of_vm[R1]), vm_ra(host::of_vm[RA]),
    vm_rb(host::of_vm[RB]), vm_rc(host::of_vm[RC]), vm_pc(host::vm_pc);
const Reg8 vm_r0_low(host::of_vm[R0]);
const Reg32 vm_depth(host::return_depth);

// The host register of a VM register, or null for one kept in the machine.
const Reg32 *held(int vm) {
    static const Reg32 regs[host::reg_count] = {
        Reg32(0), Reg32(1), Reg32(2),  Reg32(3),  Reg32(4),  Reg32(5),  Reg32(6),  Reg32(7),
        Reg32(8), Reg32(9), Reg32(10), Reg32(11), Reg32(12), Reg32(13), Reg32(14), Reg32(15)};
    const uint8_t h = host::of_vm[vm & 15];
    return h == host::none ? nullptr : &regs[h];
}
// Byte ranges [lo, hi) relative to a register, as a few intervals.
class checked_bytes {
public:
    bool covers(int32_t lo, int32_t hi) const {
        for (size_t i = 0; i < n_; i++)
            if (lo_[i] <= lo && hi <= hi_[i]) return true;
        return false;
    }
    void add(int32_t lo, int32_t hi) {
        if (n_ == room) n_ = 0;  // start over rather than look far
        lo_[n_] = lo;
        hi_[n_++] = hi;
    }
    void clear() { n_ = 0; }

private:
    static constexpr size_t room = 8;
    int32_t lo_[room] = {}, hi_[room] = {};
    size_t n_ = 0;
};

class block_writer : public CodeGenerator {
public:
    block_writer(const emit_env &env, unsigned char *code, size_t room)
        : CodeGenerator(room, code), env_(env) {}

    void stubs(jit_stubs *s);
    // Translates the block at start; *covers receives the VM code it covers.
    void block(uint32_t start, code_block *covers);

private:
    const emit_env &env_;
    vmaddr vp_ = 0;  // VM address of the instruction being translated
    // Instructions of the block that run before the one being translated.
    uint32_t ran_ = 0;

    // Where code written here runs, and where a stub's code was written.
    const void *here() const { return env_.space->executable(getCurr()); }
    const void *written_at(const void *stub) const {
        return env_.space->code_writable +
               (static_cast<const unsigned char *>(stub) - env_.space->code);
    }

    Address shared_word(size_t field) {
        return dword[vm_base + env_.space->shared_disp() + (int32_t)field];
    }
    Address shared_qword(size_t field) {
        return qword[vm_base + env_.space->shared_disp() + (int32_t)field];
    }
    Address native_floor() { return shared_word(offsetof(jit_shared, native_floor)); }
    Address return_slot() { return dword[vm_machine + vm_depth.cvt64() * 4 + env_.stack_disp]; }
    // Calls and returns are host ones, but for a run with a step limit,
    // whose blocks each count their instructions at their entry.
    bool native_calls() const { return !env_.budgeted; }
    Address vm_reg(int i) { return dword[vm_machine + env_.reg_disp + 4 * i]; }
    Address slot_of(vmaddr target) {
        return qword[vm_base + env_.space->slots_disp() + (int32_t)((target - arena_base) * 8)];
    }
    Address return_depth() { return dword[vm_machine + env_.sp_disp]; }
    // rB as the VM sees it is vm_rb + rb_delta_: pushes and pops address
    // the data stack relative to vm_rb and step rb_delta_ alone; the sum is
    // written back to vm_rb wherever code leaves the block or reads rB.
    int32_t rb_delta_ = 0;
    void fix_rb() {
        if (rb_delta_) add(vm_rb, rb_delta_);
    }
    void flush_rb() {
        fix_rb();
        rb_moved_ += rb_delta_;
        rb_delta_ = 0;
    }
    // How far flush_rb moved vm_rb since rB last took an unknown value.
    int32_t rb_moved_ = 0;
    // Stores whose bytes were found free of translated code. The flags of
    // the watch change only while the dispatcher runs (a translation, or a
    // drop, which leaves the block), so a later store into the same bytes
    // needs no check of its own: none until rB or rA changes, or a call.
    checked_bytes rb_checked_, ra_checked_;
    void forget_checks() {
        rb_checked_.clear();
        ra_checked_.clear();
        rb_reached_.clear();
    }
    // A pushed word that edx holds too, at rB + delta for a delta of
    // pushed_slot_ + rb_moved_, so that popping it again is a move (the
    // store of the push stays: it is VM memory).
    bool pushed_kept_ = false;
    int32_t pushed_slot_ = 0;
    // A push whose store is left for later, when the block pushes into the
    // same word again soon: edx holds its word (as the pushed word kept),
    // for the slot pending_slot_ (counted as pushed_slot_). Only a word that
    // a load or store of the block reached already is left so (it lies in
    // the arena: the store cannot fault), and only one whose bytes the block
    // checked already (the store needs no check of its own). Every way out
    // of the block, every fault site (fault_site::pending), every store's
    // call for translated code and every instruction that might read the
    // word writes it first.
    bool pending_ = false;
    int32_t pending_slot_ = 0;
    int32_t pending_disp() const { return pending_slot_ - rb_moved_; }
    // Bytes relative to rB (as rb_checked_) that a load or store of the
    // block reached: they lie in the arena.
    checked_bytes rb_reached_;
    // Emits the store left for later; the code that goes on keeps it pending.
    void write_pending() {
        if (pending_) mov(dword[vm_base + vm_rb.cvt64() + pending_disp()], edx);
    }
    void settle_pending() {
        write_pending();
        pending_ = false;
    }
    // The flags hold the compare of r0 with 0 (r0 was last set by an
    // arithmetic instruction, or tested, and nothing changed them since).
    bool flags_of_r0_ = false;
    // A fault site; at a fault there, rB is vm_rb + rb_delta_ + rb_extra.
    void site(uint8_t kind, const Reg32 &addr, int32_t disp = 0, int32_t rb_extra = 0) {
        if (pending_ && (pending_disp() < -128 || pending_disp() > 127)) settle_pending();
        env_.sites->push_back({static_cast<const uint8_t *>(here()), vp_, kind,
                               (uint8_t)addr.getIdx(), (int8_t)disp, (int8_t)(rb_delta_ + rb_extra),
                               pending_, (int8_t)(pending_ ? pending_disp() : 0)});
    }
    // Takes the n instructions that ran from the step budget of a limited run.
    void charge(uint32_t n) {
        if (env_.budgeted && n) sub(qword[vm_machine + env_.steps_disp], n);
    }

    void load_held(bool store);
    void move(int d, int s);
    void keep_pushed(const Reg32 &value, uint32_t next);
    void data_push(const Reg32 &value, uint32_t next, uint32_t ran);
    void to_vm(vmaddr target, uint32_t ran);
    void continue_at(uint32_t off, vmaddr prev, uint32_t ran);
    Address checked_slot(const Reg32 &target);
    void jump_indirect(const Reg32 &target, uint32_t ran);
    void step_exit(vmaddr pc, uint32_t ran);
    void leave_at(uint32_t off, vmaddr prev, uint32_t ran);
    void fault_exit(uint32_t kind, const Reg32 *addr, vmaddr addr_value, vmaddr insn);
    // A store's check of the watch; at a drop the run goes on at next_off,
    // with rB stepped by rb_extra and after `ran` instructions of the block.
    void watched_store(const Reg32 &addr, uint32_t n, uint32_t next_off, int32_t disp, uint32_t ran,
                       int32_t rb_extra = 0);
    // A store's call for bytes that translated code covers, laid after the block.
    struct slow_store {
        Label entry, back;
        Reg32 addr;
        uint32_t n, next_off, ran;
        int32_t disp, rb_delta;
        vmaddr vp;
        bool wide;     // the check took the neighbouring word too
        bool pending;  // a store left for later, at vm_rb + pending_disp
        int32_t pending_disp;
    };
    std::deque<slow_store> slow_paths_;
    void slow_paths();
    // The budget check at the block's entry; its count is patched in once
    // the block is translated.
    Label over_budget_;
    const uint8_t *budget_count_ = nullptr;
    void check_budget();
    void budget_exit(vmaddr start, uint32_t instructions);
    uint32_t block_body(uint32_t start, code_block *covers);
    bool inline_call(op_id id, uint32_t off, uint32_t bytes, code_block *covers);
    uint32_t start_ = 0;  // the arena offset of the block's VM code
    Label entry_;         // its host entry
    // The routine being run through, if any: where its caller goes on.
    bool inlining_ = false;
    uint32_t inline_return_ = 0;
    uint32_t push_pop(const Reg32 &value, uint32_t pop_word, uint32_t next);
    void push_return(vmaddr ret);
    void call_known(vmaddr target, vmaddr ret, uint32_t ran);
    void call_indirect(const Reg32 &target, vmaddr ret, uint32_t ran);
    void return_from_call(uint32_t ran);
    void after_host_call();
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
    s->enter = reinterpret_cast<uint64_t (*)(machine *, const void *)>(const_cast<void *>(here()));
    for (host::reg r : host::saved) push(Reg64(r));
    sub(rsp, 8);
    mov(vm_base, reinterpret_cast<uint64_t>(env_.space->base));
    mov(shared_qword(offsetof(jit_shared, entry_rsp)), rsp);
    mov(vm_depth, return_depth());
    mov(native_floor(), vm_depth);
    load_held(false);
    jmp(rsi);

    s->miss = here();
    mov(eax, vm_pc);
    jmp(leave, T_NEAR);

    s->step = here();
    mov(eax, vm_pc);
    mov(rdx, uint64_t(EXIT_STEP) << 32);
    or_(rax, rdx);
    jmp(leave, T_NEAR);

    s->fault = here();
    mov(rax, uint64_t(EXIT_FAULT) << 32);

    L(leave);
    mov(rsp, shared_qword(offsetof(jit_shared, entry_rsp)));
    mov(return_depth(), vm_depth);
    load_held(true);
    add(rsp, 8);
    for (size_t i = std::size(host::saved); i-- > 0;) pop(Reg64(host::saved[i]));
    ret();
}

// --- control ------------------------------------------------------------------

// Goes on at the VM address target (inside the arena): its block, or the
// dispatcher through the miss stub; `ran` instructions of the block ran.
// A jump to the block's own start goes there directly: the block cannot
// have been dropped while it runs (a drop leaves for the dispatcher).
void block_writer::to_vm(vmaddr target, uint32_t ran) {
    write_pending();
    fix_rb();
    charge(ran);
    if (target == arena_base + start_) {
        jmp(entry_, T_NEAR);
        return;
    }
    mov(vm_pc, target);
    jmp(slot_of(target));
}

// Falls through to the instruction at arena offset off, after the one at
// prev: running off the end of the arena is prev's fault, as in the
// interpreter.
void block_writer::continue_at(uint32_t off, vmaddr prev, uint32_t ran) {
    if (off > arena_size - 4)
        fault_exit(FAULT_EXECUTE, nullptr, arena_base + off, prev);
    else
        to_vm(arena_base + off, ran);
}

// The slot of the VM address in target, which goes to the pc register for
// the stubs: one outside the arena is this instruction's fault.
Address block_writer::checked_slot(const Reg32 &target) {
    Label inside;
    if (target != vm_pc) mov(vm_pc, target);
    lea(eax, ptr[vm_pc.cvt64() - (int32_t)arena_base]);
    cmp(eax, arena_size - 4);
    jbe(inside, T_NEAR);
    fault_exit(FAULT_EXECUTE, &vm_pc, 0, vp_);
    L(inside);
    return qword[vm_base + rax * 8 + env_.space->slots_disp()];
}

// Jumps to the VM address in target.
void block_writer::jump_indirect(const Reg32 &target, uint32_t ran) {
    const Address slot = checked_slot(target);
    write_pending();
    fix_rb();
    charge(ran);
    jmp(slot);
}

// Hands the instruction at pc to the interpreter, after `ran` instructions
// of the block.
void block_writer::step_exit(vmaddr pc, uint32_t ran) {
    write_pending();
    fix_rb();
    charge(ran);
    mov(vm_pc, pc);
    jmp(written_at(env_.stubs->step), T_NEAR);
}

// Goes back to the dispatcher at the instruction at arena offset off (after
// the one at prev), dropping the host frames: after a block was dropped, no
// host return address may lead into it.
void block_writer::leave_at(uint32_t off, vmaddr prev, uint32_t ran) {
    if (off > arena_size - 4) {
        fault_exit(FAULT_EXECUTE, nullptr, arena_base + off, prev);
        return;
    }
    write_pending();
    fix_rb();
    charge(ran);
    mov(vm_pc, arena_base + off);
    jmp(written_at(env_.stubs->miss), T_NEAR);
}

void block_writer::fault_exit(uint32_t kind, const Reg32 *addr, vmaddr addr_value, vmaddr insn) {
    write_pending();
    fix_rb();
    mov(shared_word(offsetof(jit_shared, fault_kind)), kind);
    if (addr)
        mov(shared_word(offsetof(jit_shared, fault_addr)), *addr);
    else
        mov(shared_word(offsetof(jit_shared, fault_addr)), addr_value);
    mov(shared_word(offsetof(jit_shared, fault_insn)), insn);
    jmp(written_at(env_.stubs->fault), T_NEAR);
}

// After a store of n bytes at the VM address in addr: when they meet
// translated code, the blocks there are dropped, and if any was, the run
// returns to the dispatcher at the next instruction (the running block, or
// one that a host return address leads into, may be stale now).
// The check is inline; the call it makes when the bytes meet translated code
// is laid out of line, after the block (slow_paths), so that the usual
// store runs straight on.
void block_writer::watched_store(const Reg32 &addr, uint32_t n, uint32_t next_off, int32_t disp,
                                 uint32_t ran, int32_t rb_extra) {
    if (addr != vm_rb) pushed_kept_ = false;  // the store may have met the pushed word
    checked_bytes *checked = addr == vm_rb ? &rb_checked_ : addr == vm_ra ? &ra_checked_ : nullptr;
    const int32_t from = disp + (addr == vm_rb ? rb_moved_ : 0);
    // Bytes checked before, a word's bytes covering a byte store into it.
    if (checked && checked->covers(from, from + (int32_t)n)) return;
    // A store into the word beside this one that follows checks both words
    // here. When the two meet translated code, the run goes back to the
    // dispatcher after this store, whatever the drop did: the block goes
    // on with both words taken for checked.
    const int32_t side =
        checked && n == 4 ? neighbour_store(env_.space->arena, next_off, addr == vm_rb, disp) : 0;
    const int32_t lo = side < 0 ? -4 : 0, hi = (int32_t)n + (side > 0 ? 4 : 0);
    if (checked) checked->add(from + lo, from + hi);
    slow_paths_.emplace_back();
    slow_store &p = slow_paths_.back();
    p.addr = addr;
    p.n = n;
    p.next_off = next_off;
    p.ran = ran;
    p.disp = disp;
    p.rb_delta = rb_delta_ + rb_extra;
    p.vp = vp_;
    p.wide = side != 0;
    p.pending = pending_;
    p.pending_disp = pending_ ? pending_disp() : 0;
    const int32_t w = env_.space->watch_disp() + disp;
    if (side)
        cmp(qword[vm_base + addr.cvt64() + w + lo], 0);
    else if (n == 4)
        cmp(dword[vm_base + addr.cvt64() + w], 0);
    else
        cmp(byte[vm_base + addr.cvt64() + w], 0);
    jne(p.entry, T_NEAR);
    L(p.back);
}

void block_writer::slow_paths() {
    for (slow_store &p : slow_paths_) {
        L(p.entry);
        rb_delta_ = p.rb_delta;
        vp_ = p.vp;
        // The drop and the dispatcher after it see the store left for later.
        if (p.pending) mov(dword[vm_base + vm_rb.cvt64() + p.pending_disp], edx);
        pending_ = false;
        for (host::reg r : host::kept_across_calls) push(Reg64(r));
        push(rdx);  // it may hold a pushed word
        // Host calls of VM calls leave the stack at any multiple of 8: it
        // is aligned for the call into C++ and taken back after it.
        lea(esi, ptr[p.addr.cvt64() + p.disp]);
        mov(rax, rsp);
        and_(rsp, -16);
        push(rax);
        sub(rsp, 8);
        mov(rdi, reinterpret_cast<uint64_t>(env_.owner));
        mov(edx, p.n);
        mov(rax, reinterpret_cast<uint64_t>(&jit_code_written));
        call(rax);
        add(rsp, 8);
        pop(rsp);
        pop(rdx);
        for (size_t i = std::size(host::kept_across_calls); i-- > 0;)
            pop(Reg64(host::kept_across_calls[i]));
        if (!p.wide) {
            test(al, al);
            je(p.back, T_NEAR);
        }
        leave_at(p.next_off, vp_, p.ran);
    }
}

// A limited run: the block runs only when the budget holds all of its
// instructions (a compare with a count patched in by budget_exit).
void block_writer::check_budget() {
    if (!env_.budgeted) return;
    cmp(qword[vm_machine + env_.steps_disp], 0x7FFFFFFF);  // a 32-bit immediate
    budget_count_ = getCurr() - 4;
    jb(over_budget_, T_NEAR);
}

// A block of more instructions than the budget left hands its first one to
// the interpreter, which counts it and may end the run at the limit.
void block_writer::budget_exit(vmaddr start, uint32_t instructions) {
    if (!env_.budgeted) return;
    std::memcpy(const_cast<uint8_t *>(budget_count_), &instructions, 4);
    L(over_budget_);
    rb_delta_ = 0;
    pending_ = false;
    step_exit(start, 0);
}

// Pushes ret on the return stack; a full stack is the interpreter's to
// report.
void block_writer::push_return(vmaddr ret) {
    Label room;
    cmp(vm_depth, stack_size - 1);
    jle(room, T_NEAR);
    step_exit(vp_, ran_);
    L(room);
    mov(return_slot(), ret);
    add(vm_depth, 1);
}

// A call to the VM address target (inside the arena) that returns to ret:
// a host call to the target's slot, and the code after it runs at ret.
void block_writer::call_known(vmaddr target, vmaddr ret, uint32_t ran) {
    push_return(ret);
    if (!native_calls()) {
        to_vm(target, ran);
        return;
    }
    settle_pending();
    flush_rb();
    charge(ran);
    mov(vm_pc, target);
    call(slot_of(target));
    after_host_call();
}

// A call to the VM address in target; one outside the arena is this
// instruction's fault.
void block_writer::call_indirect(const Reg32 &target, vmaddr ret, uint32_t ran) {
    push_return(ret);
    if (!native_calls()) {
        jump_indirect(target, ran);
        return;
    }
    const Address slot = checked_slot(target);
    settle_pending();
    flush_rb();
    charge(ran);
    call(slot);
    after_host_call();
}

// The code after a host call starts as a block does: nothing is known of
// the registers or of what ran before it.
void block_writer::after_host_call() {
    pushed_kept_ = false;
    pending_ = false;
    rb_delta_ = 0;
    rb_moved_ = 0;
    forget_checks();
    flags_of_r0_ = false;
    prev_id_ = OP_UNKNOWN;
}

// A return: a host return when the VM return position has a host return
// address, else through the VM return stack. An empty stack is the
// interpreter's to report.
void block_writer::return_from_call(uint32_t ran) {
    Label through_stack, some;
    if (native_calls()) {
        cmp(vm_depth, native_floor());
        jle(through_stack, T_NEAR);
        write_pending();
        fix_rb();
        charge(ran);
        sub(vm_depth, 1);
        ret();
    }
    L(through_stack);
    test(vm_depth, vm_depth);
    jg(some, T_NEAR);
    step_exit(vp_, ran_);
    L(some);
    sub(vm_depth, 1);
    if (native_calls()) mov(native_floor(), vm_depth);
    mov(vm_pc, return_slot());
    jump_indirect(vm_pc, ran);
}

// --- instructions -------------------------------------------------------------

// A displacement that the host address of an access through rA can take:
// within the guards, and within a fault site's.
bool small_displacement(int32_t d) { return d >= -128 && d <= 124; }

// The pop that may follow a push: the register it loads, or null.
const Reg32 *popped(uint32_t w) {
    switch (decode_fast(w)) {
        case OP_mov_r0_cont_rb_inc: return &vm_r0;
        case OP_mov_r1_cont_rb_inc: return &vm_r1;
        case OP_mov_ra_cont_rb_inc: return &vm_ra;
        default: return nullptr;
    }
}

// A push of value and the pop right after it (pop_word, at arena offset
// next): the word goes to rB - 4 as the push puts it there, the popped
// register takes the value, and rB stays. Returns the offset after the pop.
// When the push's store meets translated code (it may have rewritten the
// pop itself), the run goes on at the pop, with rB stepped and the popped
// register as it was.
uint32_t block_writer::push_pop(const Reg32 &value, uint32_t pop_word, uint32_t next) {
    const Reg32 &to = *popped(pop_word);
    const int32_t slot = rb_delta_ - 4;
    if (pushed_slot_ == slot + rb_moved_) pushed_kept_ = false;
    // A store left for later into this word is overwritten here (in the
    // arena: this store cannot fault).
    if (pending_ && pending_slot_ == slot + rb_moved_) pending_ = false;
    site(FAULT_WRITE, vm_rb, slot, -4);
    mov(dword[vm_base + vm_rb.cvt64() + slot], value);
    rb_reached_.add(slot + rb_moved_, slot + rb_moved_ + 4);
    watched_store(vm_rb, 4, next, slot, ran_ + 1, -4);
    if (to != value) mov(to, value);
    return next + 4;
}

// A push of value into rB + rb_delta_ (rB stepped already), at arena offset
// next the instruction after it. When the word is popped again soon and then
// pushed into again, its store is left for later (pending_).
void block_writer::data_push(const Reg32 &value, uint32_t next, uint32_t ran) {
    const int32_t slot = rb_delta_ + rb_moved_;
    // A store left for later into this word is overwritten here (in the
    // arena: this store cannot fault).
    if (pending_ && pending_slot_ == slot) pending_ = false;
    const bool later = rb_reached_.covers(slot, slot + 4) && rb_checked_.covers(slot, slot + 4) &&
                       popped_soon(env_.space->arena, next) &&
                       pushed_again(env_.space->arena, next);
    if (!later) {
        site(FAULT_WRITE, vm_rb, rb_delta_);
        mov(dword[vm_base + vm_rb.cvt64() + rb_delta_], value);
        rb_reached_.add(slot, slot + 4);
    }
    keep_pushed(value, next);
    if (later) {
        pending_ = true;
        pending_slot_ = slot;
    }
    watched_store(vm_rb, 4, next, rb_delta_, ran);
}

// After a push of value into rB + rb_delta_: edx keeps the word when it is
// popped again soon.
void block_writer::keep_pushed(const Reg32 &value, uint32_t next) {
    const int32_t slot = rb_delta_ + rb_moved_;
    if (pushed_slot_ == slot) pushed_kept_ = false;
    if (!popped_soon(env_.space->arena, next)) return;
    settle_pending();  // edx takes another word
    mov(edx, value);
    pushed_kept_ = true;
    pushed_slot_ = slot;
}

void block_writer::move(int d, int s) {
    if (s == RB) flush_rb();
    if (d == RB) {
        pushed_kept_ = false;
        rb_delta_ = 0;  // the steps not yet made no longer matter
        rb_moved_ = 0;
        rb_checked_.clear();
        rb_reached_.clear();
    }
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

// The instruction leaves a store left for later pending: it reads no VM
// memory but through pops (a pop of the word itself takes edx, or writes the
// store first) and writes none but through pushes.
bool keeps_pending(op_id id, uint32_t w) {
    switch (id) {
        case OP_mov_r_r: return ((w >> 8) & 15) != RB && (w & 15) != RB;
        case OP_mov_r0_im:
        case OP_mov_r1_im:
        case OP_mov_ra_im:
        case OP_add_r0_r1:
        case OP_sub_r0_r1:
        case OP_mul_r0_r1:
        case OP_and_r0_r1:
        case OP_xor_r0_r1:
        case OP_asr_r0:
        case OP_mov_r0_cont_rb_inc:
        case OP_mov_r1_cont_rb_inc:
        case OP_mov_ra_cont_rb_inc:
        case OP_mov_cont_dec_rb_r0:
        case OP_mov_cont_dec_rb_r1:
        case OP_bp_depl:
        case OP_bz_depl: return true;
        default: return false;
    }
}

// Translates one instruction at arena offset off (next: after it). False
// when it is one for the interpreter (nothing emitted but the store left for
// later, written before it). *ends: the block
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
    const uint32_t with_this = ran_ + 1;  // instructions run once this one has
    *ends = false;
    if (pending_ && !keeps_pending(id, w)) settle_pending();
    const bool flags_before = flags_of_r0_;
    flags_of_r0_ = false;  // but where an instruction says otherwise below
    auto branch_target = [&] { return addr_step(next_vp, branch_delta((int32_t)operand)); };
    // A branch on r0 right after the arithmetic that set it uses its flags.
    auto test_r0 = [&] {
        if (!flags_before) test(vm_r0, vm_r0);
        flags_of_r0_ = true;
    };
    auto conditional = [&](bool zero_test, vmaddr target) {
        Label stay;
        test_r0();
        if (zero_test)
            jnz(stay, T_NEAR);
        else
            js(stay, T_NEAR);
        if (vm_valid(target, 4))
            to_vm(target, with_this);
        else
            fault_exit(FAULT_EXECUTE, nullptr, target, vp_);
        L(stay);
    };
    switch (id) {
        case OP_mov_r_r: {
            const int d = (w >> 8) & 15, s = w & 15;
            move(d, s);
            // A move between other registers keeps r0 and the flags.
            flags_of_r0_ = flags_before && d != R0 && d != RB && s != RB;
            break;
        }
        case OP_mov_r0_im: mov(vm_r0, operand); break;
        case OP_mov_r1_im:
        case OP_mov_ra_im:  // keep r0 and the flags
            mov(id == OP_mov_r1_im ? vm_r1 : vm_ra, operand);
            flags_of_r0_ = flags_before;
            break;
        case OP_mov_ra_sva: mov(vm_ra, sva_base); break;

        case OP_mov_r0_cont_ra:
            site(FAULT_READ, vm_ra);
            mov(vm_r0, dword[vm_base + vm_ra.cvt64()]);
            break;
        case OP_mov_r0_byte_cont_ra:
            site(FAULT_READ, vm_ra);
            movsx(vm_r0, byte[vm_base + vm_ra.cvt64()]);
            break;
        case OP_mov_ra_cont_ra:
            site(FAULT_READ, vm_ra);
            mov(vm_ra, dword[vm_base + vm_ra.cvt64()]);
            break;
        case OP_mov_cont_ra_r0:
            site(FAULT_WRITE, vm_ra);
            mov(dword[vm_base + vm_ra.cvt64()], vm_r0);
            watched_store(vm_ra, 4, next, 0, with_this);
            break;
        case OP_mov_byte_cont_ra_r0:
            site(FAULT_WRITE, vm_ra);
            mov(byte[vm_base + vm_ra.cvt64()], vm_r0_low);
            watched_store(vm_ra, 1, next, 0, with_this);
            break;
        // A small displacement goes into the host address: past either end
        // of the 32-bit space it lands in a guard, and the fault names the
        // VM address the interpreter computes (reg + disp, wrapped).
        case OP_mov_r0_cont_ra_plus_im: {
            const int32_t d = (int32_t)operand / 4 * 4;
            if (small_displacement(d)) {
                site(FAULT_READ, vm_ra, d);
                mov(vm_r0, dword[vm_base + vm_ra.cvt64() + d]);
                break;
            }
            lea(ecx, ptr[vm_ra.cvt64() + d]);
            site(FAULT_READ, ecx);
            mov(vm_r0, dword[vm_base + rcx]);
            break;
        }
        case OP_mov_cont_ra_plus_im_r0: {
            const int32_t d = (int32_t)operand / 4 * 4;
            if (small_displacement(d)) {
                site(FAULT_WRITE, vm_ra, d);
                mov(dword[vm_base + vm_ra.cvt64() + d], vm_r0);
                watched_store(vm_ra, 4, next, d, with_this);
                break;
            }
            lea(ecx, ptr[vm_ra.cvt64() + d]);
            site(FAULT_WRITE, ecx);
            mov(dword[vm_base + rcx], vm_r0);
            watched_store(ecx, 4, next, 0, with_this);
            break;
        }
        case OP_mov_r0_cont_rb_inc:
        case OP_mov_r1_cont_rb_inc:
        case OP_mov_ra_cont_rb_inc: {
            const Reg32 &d = *popped(w);
            if (rb_delta_ > 100) flush_rb();
            const int32_t slot = rb_delta_ + rb_moved_;
            if (pushed_kept_ && pushed_slot_ == slot) {
                mov(d, edx);  // the push before reached the word: no fault here
            } else {
                if (pending_ && pending_slot_ == slot) settle_pending();
                site(FAULT_READ, vm_rb, rb_delta_);
                mov(d, dword[vm_base + vm_rb.cvt64() + rb_delta_]);
                rb_reached_.add(slot, slot + 4);
            }
            rb_delta_ += 4;
            break;
        }
        case OP_mov_cont_dec_rb_r0:
        case OP_mov_cont_dec_rb_r1:
            // A push of the register just popped (DUP's first push) puts
            // back the word that is there: only rB steps.
            if (prev_id_ ==
                (id == OP_mov_cont_dec_rb_r0 ? OP_mov_r0_cont_rb_inc : OP_mov_r1_cont_rb_inc)) {
                rb_delta_ -= 4;
                break;
            }
            if (rb_delta_ < -100) flush_rb();
            if (popped(after)) {
                *next_io = push_pop(id == OP_mov_cont_dec_rb_r0 ? vm_r0 : vm_r1, after, next);
                break;
            }
            rb_delta_ -= 4;
            data_push(id == OP_mov_cont_dec_rb_r0 ? vm_r0 : vm_r1, next, with_this);
            break;
        case OP_mov_cont_rc_inc_r0:
            mov(ecx, vm_rc);
            site(FAULT_WRITE, ecx);
            mov(dword[vm_base + rcx], vm_r0);
            add(vm_rc, 4);
            watched_store(ecx, 4, next, 0, with_this);
            break;
        case OP_setbradr:
            lea(ecx, ptr[vm_ra.cvt64() + 4]);
            mov(eax, vm_r0);
            sub(eax, vm_ra);
            sar(eax, 2);
            sub(eax, 2);
            site(FAULT_WRITE, ecx);
            mov(dword[vm_base + rcx], eax);
            watched_store(ecx, 4, next, 0, with_this);
            break;

        // But for the multiply (its zero and sign flags are undefined), the
        // flags hold the compare of the result with 0.
        case OP_add_r0_r1: add(vm_r0, vm_r1); break;
        case OP_sub_r0_r1: sub(vm_r0, vm_r1); break;
        case OP_mul_r0_r1: imul(vm_r0, vm_r1); break;
        case OP_and_r0_r1: and_(vm_r0, vm_r1); break;
        case OP_xor_r0_r1: xor_(vm_r0, vm_r1); break;
        case OP_asr_r0: sar(vm_r0, 1); break;

        case OP_bp_depl: conditional(false, branch_target()); break;
        case OP_bz_depl: conditional(true, branch_target()); break;
        case OP_bp_ra:
        case OP_bz_ra: {
            Label stay;
            test_r0();
            if (id == OP_bz_ra)
                jnz(stay, T_NEAR);
            else
                js(stay, T_NEAR);
            jump_indirect(vm_ra, with_this);
            L(stay);
            break;
        }
        case OP_call_depl: {
            // A call whose return position lies outside the arena goes to the
            // interpreter: the return to it is the return's fault.
            if (native_calls() && !vm_valid(next_vp, 4)) return false;
            const vmaddr target = branch_target();
            if (vm_valid(target, 4)) {
                call_known(target, next_vp, with_this);
            } else {
                push_return(next_vp);
                fault_exit(FAULT_EXECUTE, nullptr, target, vp_);
            }
            *ends = !native_calls();
            break;
        }
        case OP_call_ra:
            if (native_calls() && !vm_valid(next_vp, 4)) return false;
            if (prev_id_ == OP_mov_ra_im && vm_valid(prev_operand_, 4))
                call_known(prev_operand_, next_vp, with_this);
            else
                call_indirect(vm_ra, next_vp, with_this);
            *ends = !native_calls();
            break;
        case OP_ret:
        case OP_endf:
            return_from_call(with_this);
            *ends = true;
            break;
        case OP_beginf:
        case OP_getprocadr:
        case OP_intbios:  // no software interrupts on this host
            break;
        default: return false;  // host services, code generation forms, exit, unknown words
    }
    if (id == OP_add_r0_r1 || id == OP_sub_r0_r1 || id == OP_and_r0_r1 || id == OP_xor_r0_r1 ||
        id == OP_asr_r0)
        flags_of_r0_ = true;
    const bool ra_written = id == OP_mov_ra_im || id == OP_mov_ra_sva || id == OP_mov_ra_cont_ra ||
                            id == OP_mov_ra_cont_rb_inc ||
                            (id == OP_mov_r_r && ((w >> 8) & 15) == RA) ||
                            (*next_io != next && decode_fast(after) == OP_mov_ra_cont_rb_inc);
    if (ra_written) ra_checked_.clear();
    if (id != OP_call_depl && id != OP_call_ra) {  // those start afresh after them
        prev_id_ = id;
        prev_operand_ = operand;
    }
    return true;
}

void block_writer::block(uint32_t start, code_block *covers) {
    start_ = start;
    L(entry_);
    check_budget();
    covers->ranges = 1;
    covers->start[0] = start;
    covers->end[0] = block_body(start, covers);
    slow_paths();
    budget_exit(arena_base + start, ran_);
}

// A call at arena offset off (bytes long) to a routine the block runs
// through: pushes the return position, as the call does, and goes on at the
// routine. Its return (block_body) takes the position off again and goes
// on after the call. False: the call is translated as a call.
bool block_writer::inline_call(op_id id, uint32_t off, uint32_t bytes, code_block *covers) {
    if (inlining_ || covers->ranges == code_block::max_ranges) return false;
    const vmaddr ret = arena_base + off + bytes;
    vmaddr target = 0;
    if (id == OP_call_depl) {
        uint32_t operand;
        std::memcpy(&operand, env_.space->arena + off + 4, 4);
        target = addr_step(ret, branch_delta((int32_t)operand));
    } else if (id == OP_call_ra && prev_id_ == OP_mov_ra_im) {
        target = prev_operand_;
    }
    if (!target || !vm_valid(target, 4) || !vm_valid(ret, 4) ||
        !inlinable(env_.space->arena, target - arena_base))
        return false;
    settle_pending();
    push_return(ret);
    flags_of_r0_ = false;  // the depth's compare took them
    inlining_ = true;
    inline_return_ = off + bytes;
    const int r = covers->ranges++;
    covers->start[r] = covers->end[r] = target - arena_base;
    prev_id_ = OP_UNKNOWN;
    return true;
}

// Returns the end of the block's own run.
uint32_t block_writer::block_body(uint32_t start, code_block *covers) {
    uint32_t off = start;
    vmaddr prev = 0;
    // The end of the block's own run when it ends at off: inside a routine
    // it runs through, its own run ends after the call.
    auto run_end = [&](uint32_t at) { return inlining_ ? inline_return_ : at; };
    for (int n = 0;; n++) {
        // The faults of running off the arena come at the dispatch of what
        // would run next: a limited run needs a step left for it (ran_).
        if (off > arena_size - 4) {  // only after an instruction: blocks start inside
            fault_exit(FAULT_EXECUTE, nullptr, arena_base + off, prev);
            ran_++;
            return run_end(off);
        }
        if (n == max_block_instructions) {
            // Inside a routine run through, the return position pushed has
            // no host return address: only the dispatcher may go on.
            if (inlining_)
                leave_at(off, prev, ran_);
            else
                continue_at(off, prev, ran_);
            return run_end(off);
        }
        uint32_t w;
        std::memcpy(&w, env_.space->arena + off, 4);
        const op_id id = decode_fast(w);
        const uint32_t bytes = id == OP_UNKNOWN ? 4 : 4u * codewords[id].nwords;
        vp_ = arena_base + off;
        if (bytes > arena_size - off) {
            // Its operand word would lie past the arena. The block covers the
            // word itself, so that rewriting it drops this fault.
            fault_exit(FAULT_EXECUTE, nullptr, vp_ + 4, vp_);
            ran_++;
            return run_end(off + 4);
        }
        if ((id == OP_call_depl || id == OP_call_ra) && inline_call(id, off, bytes, covers)) {
            ran_++;
            prev = vp_;
            off = covers->start[covers->ranges - 1];
            continue;
        }
        if (inlining_ && (id == OP_ret || id == OP_endf)) {  // the routine's return
            sub(vm_depth, 1);
            flags_of_r0_ = false;
            inlining_ = false;
            covers->end[covers->ranges - 1] = off + 4;
            ran_++;
            prev = vp_;
            off = inline_return_;
            prev_id_ = OP_UNKNOWN;
            continue;
        }
        bool ends = false;
        uint32_t next = off + bytes;
        if (!instruction(w, id, off, &next, &ends)) {
            if (n > 0) step_exit(vp_, ran_);
            return run_end(off);
        }
        const bool fused = next - off > bytes;  // a pop ran last
        ran_ += fused ? 2 : 1;
        prev = fused ? arena_base + off + bytes : vp_;
        off = next;
        if (inlining_) covers->end[covers->ranges - 1] = off;
        if (ends) return run_end(off);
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
                const void **entry, size_t *used, code_block *covers) {
    const size_t sites_before = env.sites->size();
    try {
        block_writer g(env, code, room);
        g.block(start, covers);
        *entry = env.space->executable(code);
        *used = g.getSize();
        return true;
    } catch (const Xbyak::Error &) {
        env.sites->resize(sites_before);
        return false;
    }
}
