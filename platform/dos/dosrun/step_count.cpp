// The step bound of a run. Per block: each translated block is charged at
// its entry with the instructions the emulator translated into it, so that
// translated code carries no call per instruction. Only the block in which
// the bound falls is counted one instruction at a time, retranslated with a
// counter limited to its bytes, so the run stops before the same instruction
// as when every instruction is counted.
//
// A block can end before its last instruction in three ways. A fault or an
// interrupt other than 21h ends the run, where the count no longer matters
// (an INT is always the last instruction of its block). A stop address ends
// the block with a halt that the library counts as one instruction more: a
// block that ends at a stop is counted alone (a block of the halt alone has
// no entry that the counter sees). And a store into the code of the running
// block makes the emulator drop the block and leave it before the store,
// then run the store alone, as a block of one instruction, and go on after
// it: cutShort() tells that block from a jump, and the block cut short is
// charged again with only the instructions before the store.
#include <unicorn/unicorn.h>

#include <algorithm>

#include "cpu.h"

namespace dosrun {
namespace {

// Past every address that real-mode code can reach (1 MiB + 64 KiB).
constexpr uint64_t kAddressesEnd = 0x110000;

}  // namespace

struct StepHooks {
    static void block(uc_engine *, uint64_t address, uint32_t size, void *self) {
        static_cast<Cpu *>(self)->countBlock(address, size);
    }
    static void instruction(uc_engine *, uint64_t address, uint32_t, void *self) {
        static_cast<Cpu *>(self)->countInstruction(address);
    }
};

// Code translated before has no call to the counter.
void Cpu::installCounter() {
    dropAllTranslations();
    uc_hook hook = 0;
    if (counting_mode_ == StepCounting::per_instruction)
        uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(&StepHooks::instruction),
                    this, 1, 0);
    uc_hook_add(engine_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void *>(&StepHooks::block), this, 1,
                0);
    counting_ = true;
}

// Before each instruction: of every one (per_instruction), or of the range
// counted alone.
void Cpu::countInstruction(uint64_t address) {
    if (max_steps_ == 0) return;
    if (counting_mode_ == StepCounting::per_block &&
        (!counting_alone_ || address < alone_begin_ || address >= alone_end_))
        return;
    if (++steps_ > max_steps_) {
        step_limit_ = true;
        next_instruction_ = address;
        uc_emu_stop(engine_);
    }
}

// At the entry of each translated block.
void Cpu::countBlock(uint64_t start, uint64_t size) {
    if (max_steps_ == 0 || refused_) return;  // refused: a spoiled translation, which does not run
    if (counting_mode_ == StepCounting::per_instruction) {
        const bool alone = cutShort(start, size);
        if (alone) --steps_;  // the store that cut the last block short was counted there
        last_block_ = {start, size, 0, alone, true};
        return;
    }
    bool inside_alone = counting_alone_ && start >= alone_begin_ && start + size <= alone_end_;
    if (cutShort(start, size)) {
        // This block is the store that ended the last one early.
        if (counting_alone_) {
            --steps_;  // counted before it was cut short, and counted again now
        } else if (start == last_block_.start) {
            steps_ -= last_block_.charged;  // none of the last block ran
        } else {
            cut_block_ = last_block_;
            pause(Pause::cut_short, start, size);
            return;
        }
        last_block_ = {start, size, inside_alone ? 0u : 1u, true, true};
        if (inside_alone) return;
        if (counting_alone_) {
            pause(Pause::uncount_alone, start, size);
            return;
        }
        charge(start, size, 1);
        return;
    }
    if (counting_alone_) {
        if (inside_alone) {
            last_block_ = {start, size, 0, false, true};
            return;
        }
        pause(Pause::uncount_alone, start, size);
        return;
    }
    // The library's own account of the block: found, not translated anew,
    // as long as the running block is the one it keeps for this address.
    uc_tb tb{};
    const uint64_t reads = code_reads_since_flush_;
    uc_err err = uc_ctl_request_cache(engine_, start, &tb);
    if (err != UC_ERR_OK || reads != code_reads_since_flush_ || tb.pc != start || tb.size != size ||
        tb.icount == 0) {
        pause(Pause::retranslate, start, size);  // counted alone: exact in any case
        return;
    }
    last_block_ = {start, size, tb.icount, false, true};
    if (isStop(start + size)) {
        // It may end with the halt at a stop address, which the library
        // counts as an instruction; counted alone, the halt is not.
        pause(Pause::retranslate, start, size);
        return;
    }
    charge(start, size, tb.icount);
}

// Charges a whole block if it fits in what is left of the bound; stops before
// it when nothing is left, and counts it alone when the bound falls inside.
void Cpu::charge(uint64_t start, uint64_t size, uint64_t instructions) {
    if (steps_ + instructions <= max_steps_) {
        steps_ += instructions;
        return;
    }
    if (steps_ >= max_steps_) {
        step_limit_ = true;
        next_instruction_ = start;
        uc_emu_stop(engine_);
        return;
    }
    pause(Pause::count_alone, start, size);
}

// A block of one instruction inside the last block and ending no later is
// either a jump into it or the store that cut it short, run again alone. The
// last block is gone in the second case only: a store into a running block is
// the one way to lose it before the next block starts (an interrupt, whose
// services may write into code, ends its block, and the next one starts
// behind it). A store run alone does not cut itself short.
bool Cpu::cutShort(uint64_t start, uint64_t size) const {
    const Block &last = last_block_;
    if (!last.known || last.alone) return false;
    const uint64_t last_end = last.start + last.size;
    if (start < last.start || start >= last_end || start + size > last_end) return false;
    return !blockStillTranslated(last);
}

// Whether the library still keeps the block: it finds it without reading
// code. Asked about a block that is gone, it translates the same bytes again
// (the store that cut it short has not been made yet), which it would do
// anyway when they run next.
bool Cpu::blockStillTranslated(const Block &block) const {
    uc_tb tb{};
    const uint64_t reads = code_reads_since_flush_;
    if (uc_ctl_request_cache(engine_, block.start, &tb) != UC_ERR_OK) return false;
    return reads == code_reads_since_flush_ && tb.pc == block.start && tb.size == block.size;
}

// Stops the emulator before the block at start runs, for resumeAfterPause().
void Cpu::pause(Pause why, uint64_t start, uint64_t size) {
    pause_ = why;
    pause_start_ = start;
    pause_size_ = size;
    uc_emu_stop(engine_);
}

// Outside the emulator: what a pause was for. The run then goes on at the
// block it paused before.
void Cpu::resumeAfterPause() {
    const Pause why = pause_;
    pause_ = Pause::none;
    last_block_.known = false;
    // The emulator keeps IP up to date only when it leaves a block: entered
    // straight from the one before, the block that paused finds it there.
    uint64_t ip = pause_start_ - (uint64_t{get(Reg::cs)} << 4);
    uc_reg_write(engine_, UC_X86_REG_EIP, &ip);
    switch (why) {
        case Pause::none: return;
        case Pause::retranslate:
        case Pause::count_alone:
            countAlone(pause_start_, pause_start_ + std::max<uint64_t>(pause_size_, 1));
            return;
        case Pause::uncount_alone: stopCountingAlone(); return;
        case Pause::cut_short:
            steps_ = steps_ - cut_block_.charged +
                     instructionsBefore(cut_block_.start, pause_start_, cut_block_.charged);
            return;
    }
}

// The translations of the range are dropped, so that it is translated again
// with a call to the counter before each of its instructions.
void Cpu::countAlone(uint64_t begin, uint64_t end) {
    if (counting_alone_) stopCountingAlone();
    uc_ctl_remove_cache(engine_, begin, end);
    uc_hook hook = 0;
    uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(&StepHooks::instruction),
                this, begin, end - 1);
    alone_hook_ = hook;
    alone_begin_ = begin;
    alone_end_ = end;
    counting_alone_ = true;
}

// Its translations with calls to the counter go too: blocks elsewhere are
// charged whole again.
void Cpu::stopCountingAlone() {
    if (!counting_alone_) return;
    uc_hook_del(engine_, alone_hook_);
    uc_ctl_remove_cache(engine_, alone_begin_, alone_end_);
    counting_alone_ = false;
}

// The instructions of the block at start that lie before end, where a store
// cut it short: the library translates the same bytes (the store was not made)
// up to a stop address put at end for the while, and counts the halt there as
// one more. Should it not end there, the block stays charged whole.
uint64_t Cpu::instructionsBefore(uint64_t start, uint64_t end, uint64_t whole) {
    if (end <= start || end - start > kAddressesEnd) return whole;
    uc_ctl_remove_cache(engine_, start, start + 1);
    const bool was_stop = isStop(end);
    if (!was_stop) setStop(end, true);
    uc_tb tb{};
    uint64_t count = whole;
    if (uc_ctl_request_cache(engine_, start, &tb) == UC_ERR_OK && tb.pc == start &&
        tb.size == end - start && tb.icount > 0)
        count = tb.icount - 1u;
    // That translation ends at the stop: removing the stop drops it.
    if (!was_stop)
        setStop(end, false);
    else
        uc_ctl_remove_cache(engine_, start, start + 1);
    return count;
}

}  // namespace dosrun
