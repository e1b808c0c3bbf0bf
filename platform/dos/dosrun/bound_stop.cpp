// Where the step bound falls inside a block: the instruction before which
// the run must stop is found by asking the library to translate the block up
// to a window of stop addresses as long as the longest instruction. The
// library halts a translation at the first instruction that starts at a stop
// and counts the halt as one instruction more, so the translation tells how
// many instructions lie before the first instruction start in the window. A
// few translations, each guessing the window from the block's mean
// instruction length, find the start with as many instructions before it as
// the bound leaves. The run then goes on through that translation and halts
// there, having run exactly what the bound allows; translating the block
// again with a counter in every instruction would cost more.
#include <unicorn/unicorn.h>

#include <algorithm>

#include "cpu.h"
#include "encoding.h"

namespace dosrun {
namespace {

// Guesses tried before the block is counted one instruction at a time.
constexpr int kBoundTries = 8;

uint64_t clamp(uint64_t value, uint64_t low, uint64_t high) {
    return std::min(std::max(value, low), high);
}

}  // namespace

// The block at start (size bytes, instructions of them) runs only in part:
// left of its instructions fit. False when no stop was placed.
bool Cpu::placeBoundStop(uint64_t start, uint64_t size, uint64_t instructions, uint64_t left) {
    dropBoundStop();
    if (left == 0 || left >= instructions || size < 2) return false;
    // The window's first address lies in [low, high).
    uint64_t low = start + 1, high = start + size;
    uint64_t from = clamp(start + left * size / instructions, low, high - 1);
    for (int tries = 0; tries < kBoundTries && low < high; ++tries) {
        BoundStop found;
        if (!translateUpTo(start, size, from, found)) break;
        if (found.count == left) {
            bound_stop_ = found;
            bound_stop_.active = true;
            return true;
        }
        bound_stop_ = found;  // so that dropBoundStop() takes its window back
        dropBoundStop();
        const uint64_t before = found.end - start;  // bytes of found.count instructions
        if (found.count < left) {
            low = found.end + 1;
            from = found.end + (left - found.count) * before / std::max<uint64_t>(found.count, 1);
        } else {
            high = from;
            from = start + left * before / found.count;
        }
        if (low >= high) break;
        from = clamp(from, low, high - 1);
    }
    return false;
}

// Translates the block at start up to a window of stops from the address
// from on; found tells where it halted and how many instructions lie before.
bool Cpu::translateUpTo(uint64_t start, uint64_t size, uint64_t from, BoundStop &found) {
    const uint64_t window_end = std::min<uint64_t>(from + kMaxInstructionLength, start + size);
    if (from <= start || from >= window_end) return false;
    found.start = start;
    found.window_begin = from;
    found.window_end = window_end;
    found.added = 0;
    setWindow(found, true);
    uc_ctl_remove_cache(engine_, start, start + 1);
    uc_tb tb{};
    const bool translated =
        uc_ctl_request_cache(engine_, start, &tb) == UC_ERR_OK && tb.pc == start && tb.icount > 0;
    found.end = start + tb.size;
    if (!translated || found.end < from || found.end >= window_end) {
        bound_stop_ = found;
        dropBoundStop();
        return false;
    }
    found.count = tb.icount - 1u;  // less the halt
    return true;
}

// Puts the window's stops in place, or takes back those it added.
void Cpu::setWindow(BoundStop &stop, bool on) {
    for (uint64_t at = stop.window_begin; at < stop.window_end; ++at) {
        const uint32_t bit = 1u << (at - stop.window_begin);
        auto place = std::lower_bound(stops_.begin(), stops_.end(), at);
        const bool present = place != stops_.end() && *place == at;
        if (on && !present) {
            stops_.insert(place, at);
            stop.added |= bit;
        } else if (!on && present && (stop.added & bit)) {
            stops_.erase(place);
        }
    }
    if (!on) stop.added = 0;
    uc_ctl_set_exits(engine_, stops_.data(), stops_.size());
}

// The window's stops go, and with them every translation made up to them.
void Cpu::dropBoundStop() {
    if (bound_stop_.window_end == 0) return;
    setWindow(bound_stop_, false);
    uc_ctl_remove_cache(engine_, bound_stop_.start, bound_stop_.window_end);
    bound_stop_ = BoundStop{};
}

// The emulator halted at the stop address linear: at the bound (the run is
// over), short of it (the count came out lower, after a store that cut a
// block short: the stop goes and the run goes on), or at another stop.
Cpu::BoundHalt Cpu::haltAtBound(uint64_t linear) {
    if (!bound_stop_.active || linear != bound_stop_.end) return BoundHalt::elsewhere;
    if (steps_ >= max_steps_) {
        step_limit_ = true;
        next_instruction_ = linear;
        return BoundHalt::reached;
    }
    dropBoundStop();
    return isStop(linear) ? BoundHalt::elsewhere : BoundHalt::short_of_it;
}

}  // namespace dosrun
