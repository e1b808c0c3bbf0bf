// The step bound of a run. Per block: each translated block is charged at
// its entry with the instructions the emulator translated into it, so that
// translated code carries no call per instruction. Only the block in which
// the bound falls is counted one instruction at a time, retranslated with a
// counter limited to its bytes, so the run stops before the same instruction
// as when every instruction is counted. Where the bound falls, a stop
// address put before the instruction it falls on ends the run there
// (bound_stop.cpp); a block that the library does not account for, or that
// ends at a stop address, is translated again with a counter in each of its
// instructions, and stays so for the rest of the run.
//
// A block can end before its last instruction in three ways. A fault or an
// interrupt other than 21h ends the run, where the count no longer matters
// (an INT is always the last instruction of its block). A stop address ends
// the block with a halt that the library counts as one instruction more: a
// block that ends at a stop is counted one instruction at a time (a block
// of the halt alone has no entry that the counter sees). And a store into
// the code of the running block makes the emulator drop the block and leave
// it before the store, then run the store alone, as a block of one
// instruction, and go on after it: cutShort() tells that block from a jump,
// and the block cut short is charged again with only the instructions
// before the store.
#include <unicorn/unicorn.h>

#include <algorithm>

#include "cpu.h"

namespace dosrun {
namespace {

// Past every address that real-mode code can reach (1 MiB + 64 KiB).
constexpr uint64_t kAddressesEnd = 0x110000;
constexpr uint64_t kTrapFlag = 0x100;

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

// Before each instruction: of every one (per_instruction), or of the
// blocks counted one instruction at a time. A block that only reaches into
// a counted range has calls here too, but is charged whole.
void Cpu::countInstruction(uint64_t address) {
    if (max_steps_ == 0) return;
    if (counting_mode_ == StepCounting::per_block) {
        if (!last_block_.one_by_one) return;
        // Within one entry of a block each instruction runs once: a hook
        // being dropped may still call here beside the one that replaces it.
        if (last_block_.counted_any && address == last_block_.last_counted) return;
        last_block_.counted_any = true;
        last_block_.last_counted = address;
    }
    if (++steps_ > max_steps_) {
        step_limit_ = true;
        next_instruction_ = address;
        uc_emu_stop(engine_);
    }
}

// At the entry of each translated block.
void Cpu::countBlock(uint64_t start, uint64_t size) {
    if (max_steps_ == 0 || refused_) return;  // refused: a spoiled translation, which does not run
    const bool cut = cutShort(start, size);
    if (counting_mode_ == StepCounting::per_instruction) {
        if (cut) --steps_;  // the store that cut the last block short was counted there
        last_block_ = {start, size, 0, cut, true, true};
        return;
    }
    const bool one_by_one = insideCountedRange(start, size);
    if (cut) {
        // This block is the store that ended the last one early.
        if (last_block_.one_by_one) {
            --steps_;  // counted before it was cut short, and counted again now
        } else if (start == last_block_.start) {
            steps_ -= last_block_.charged;  // none of the last block ran
        } else {
            steps_ = steps_ - last_block_.charged +
                     instructionsBefore(last_block_.start, start, last_block_.charged);
        }
        last_block_ = {start, size, one_by_one ? 0u : 1u, true, one_by_one, true};
        if (!one_by_one) charge(start, size, 1);
        return;
    }
    if (one_by_one) {
        last_block_ = {start, size, 0, false, true, true};
        return;
    }
    if (bound_stop_.active && start == bound_stop_.start && start + size == bound_stop_.end) {
        last_block_ = {start, size, bound_stop_.count, false, false, true};
        charge(start, size, bound_stop_.count);
        return;
    }
    // The library's own account of the block: found, not translated anew,
    // as long as the running block is the one it keeps for this address. A
    // block that ends at a stop address may end with the halt there, which
    // the library counts as an instruction; counted one by one, it is not.
    uc_tb tb{};
    const uint64_t reads = code_reads_since_flush_;
    uc_err err = uc_ctl_request_cache(engine_, start, &tb);
    if (err != UC_ERR_OK || reads != code_reads_since_flush_ || tb.pc != start || tb.size != size ||
        tb.icount == 0 || isStop(start + size)) {
        pause(Pause::count_one_by_one, start, size);
        return;
    }
    last_block_ = {start, size, tb.icount, false, false, true};
    charge(start, size, tb.icount);
}

// Charges a whole block if it fits in what is left of the bound; stops before
// it when nothing is left, and counts it one instruction at a time when the
// bound falls inside.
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
    pause_instructions_ = instructions;
    pause(Pause::bound_inside, start, size);
}

// A block inside the last block, ending no later, is either a jump into it
// or the store that cut it short, run again alone. The last block is gone in
// the second case only: a store into a running block is the one way to lose
// it before the next block starts (an interrupt, whose services may write
// into code, ends its block, and the next one starts behind it). A block at
// the same address that is not the last block is the store too, unless the
// last block set the trap flag on its way back there (IRET), which makes
// blocks of one instruction and ends the run at the next one. A store run
// alone does not cut itself short.
bool Cpu::cutShort(uint64_t start, uint64_t size) const {
    const Block &last = last_block_;
    if (!last.known || last.alone) return false;
    const uint64_t last_end = last.start + last.size;
    if (start < last.start || start >= last_end || start + size > last_end) return false;
    if (start == last.start && size != last.size) {
        uint64_t flags = 0;
        uc_reg_read(engine_, UC_X86_REG_EFLAGS, &flags);
        return (flags & kTrapFlag) == 0;
    }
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
        case Pause::bound_inside:
            if (placeBoundStop(pause_start_, pause_size_, pause_instructions_, max_steps_ - steps_))
                return;
            [[fallthrough]];  // counted one by one
        case Pause::count_one_by_one:
            countOneByOne(pause_start_, pause_start_ + std::max<uint64_t>(pause_size_, 1));
            return;
    }
}

bool Cpu::insideCountedRange(uint64_t start, uint64_t size) const {
    for (size_t i = 0; i < counted_count_; ++i)
        if (start >= counted_[i].begin && start + size <= counted_[i].end) return true;
    return false;
}

// The translations of the range are dropped, so that it is translated again
// with a call to the counter before each of its instructions; a block that
// then lies inside it is one that was translated so.
void Cpu::countOneByOne(uint64_t begin, uint64_t end) {
    // Ranges do not overlap, so that one hook at most counts an instruction:
    // those that the new one meets become part of it.
    for (size_t i = counted_count_; i-- > 0;) {
        if (counted_[i].end <= begin || counted_[i].begin >= end) continue;
        begin = std::min(begin, counted_[i].begin);
        end = std::max(end, counted_[i].end);
        dropCountedRange(i);
    }
    if (counted_count_ == kCountedRanges) dropCountedRange(0);
    uc_ctl_remove_cache(engine_, begin, end);
    uc_hook hook = 0;
    uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(&StepHooks::instruction),
                this, begin, end - 1);
    counted_[counted_count_++] = {begin, end, hook};
}

// Its translations with calls to the counter go too.
void Cpu::dropCountedRange(size_t index) {
    if (index >= counted_count_) return;
    const CountedRange range = counted_[index];
    std::copy(counted_ + index + 1, counted_ + counted_count_, counted_ + index);
    --counted_count_;
    uc_hook_del(engine_, range.hook);
    uc_ctl_remove_cache(engine_, range.begin, range.end);
}

void Cpu::dropCountedRanges() {
    while (counted_count_ > 0) dropCountedRange(counted_count_ - 1);
}

// The instructions of the block at start that lie before end, where a store
// cut it short, asked of the library while the store waits to run: it
// translates the same bytes (the store was not made) up to a stop address
// put at end for the while, and counts the halt there as one more. That
// translation is dropped at once (nothing else was translated meanwhile).
// Should it not end there, the block stays charged whole.
uint64_t Cpu::instructionsBefore(uint64_t start, uint64_t end, uint64_t whole) {
    if (end <= start || end - start > kAddressesEnd) return whole;
    uc_ctl_remove_cache(engine_, start, start + 1);
    const bool was_stop = isStop(end);
    if (!was_stop) {
        stops_.insert(std::lower_bound(stops_.begin(), stops_.end(), end), end);
        uc_ctl_set_exits(engine_, stops_.data(), stops_.size());
    }
    uc_tb tb{};
    uint64_t count = whole;
    if (uc_ctl_request_cache(engine_, start, &tb) == UC_ERR_OK && tb.pc == start &&
        tb.size == end - start && tb.icount > 0)
        count = tb.icount - 1u;
    if (!was_stop) {
        stops_.erase(std::lower_bound(stops_.begin(), stops_.end(), end));
        uc_ctl_set_exits(engine_, stops_.data(), stops_.size());
    }
    uc_ctl_remove_cache(engine_, start, start + 1);
    return count;
}

}  // namespace dosrun
