// The block table: translation of code that runs again, the watch on writes
// into translated code, and the dispatcher that runs a program through
// blocks and the interpreter.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include "jit.h"

namespace {

// At most this many blocks cover a byte, so that cover_ cannot wrap.
constexpr size_t max_blocks = 0xFFFF;
constexpr size_t max_sites = 1u << 18;
// Room a block needs at most: a full block of the longest translations.
constexpr size_t block_room = 64u << 10;

int32_t field_disp(const machine &m, const void *field) {
    return (int32_t)((const char *)field - (const char *)&m);
}

}  // namespace

bool translator::open(const machine &m) {
    if (!space_.open()) return false;
    env_.space = &space_;
    env_.stubs = &stubs_;
    env_.owner = this;
    env_.sites = &sites_;
    env_.reg_disp = field_disp(m, m.reg);
    env_.stack_disp = field_disp(m, m.stack);
    env_.sp_disp = field_disp(m, &m.sp);
    env_.steps_disp = field_disp(m, &m.steps_left);
    const size_t stub_bytes = emit_stubs(env_, space_.code_writable, space_.code_size, &stubs_);
    if (stub_bytes == 0) return false;
    blocks_code_ = space_.code_writable + stub_bytes;
    blocks_.reserve(max_blocks);
    sites_.reserve(max_sites);
    cover_.assign(arena_size, 0);
    seen_sum_.assign(arena_size, 0);
    seen_len_.assign(arena_size, 0);
    untranslatable_.assign(arena_size, false);
    seen_at_.reserve(1024);
    flush();
    counts = {};
    return true;
}

void translator::begin(machine &m) {
    m_ = &m;
    env_.budgeted = m.step_limit != 0;
}

void translator::end() {
    for (const code_block &b : blocks_) {
        space_.slots_writable[b.start[0]] = stubs_.miss;
        cover(b, -1);
    }
    blocks_.clear();
    sites_.clear();
    code_cur_ = blocks_code_;
    for (uint32_t off : seen_at_) {
        seen_sum_[off] = 0;
        seen_len_[off] = 0;
        untranslatable_[off] = false;
    }
    seen_at_.clear();
    counts = {};
    m_ = nullptr;
}

// Drops every block: all slots lead to the dispatcher again.
void translator::flush() {
    std::fill(space_.slots_writable, space_.slots_writable + arena_size, stubs_.miss);
    std::fill(space_.watch, space_.watch + arena_size + 4, 0);
    std::fill(cover_.begin(), cover_.end(), 0);
    blocks_.clear();
    sites_.clear();
    code_cur_ = blocks_code_;
    counts.flushes++;
}

// Counts a block once on every byte it covers: each range counts the bytes
// that no range before it holds.
void translator::cover(const code_block &b, int delta) {
    for (int r = 0; r < b.ranges; r++) cover_part(b, 0, r, b.start[r], b.end[r], delta);
}

// Counts delta on the bytes [lo, hi) that none of the ranges first .. last-1
// of b holds: what a range overlapping them leaves on either side is
// counted against the ranges after it. Each piece is one plain loop.
void translator::cover_part(const code_block &b, int first, int last, uint32_t lo, uint32_t hi,
                            int delta) {
    for (int q = first; q < last; q++)
        if (b.start[q] < hi && lo < b.end[q]) {
            if (lo < b.start[q]) cover_part(b, q + 1, last, lo, b.start[q], delta);
            if (b.end[q] < hi) cover_part(b, q + 1, last, b.end[q], hi, delta);
            return;
        }
    uint16_t *const counts = cover_.data();
    uint8_t *const watch = space_.watch;
    for (uint32_t i = lo; i < hi; i++) {
        counts[i] = (uint16_t)(counts[i] + delta);
        watch[i] = counts[i] != 0;
    }
}

bool translator::drop_overlapping(uint32_t off, uint32_t n) {
    counts.watched_writes++;
    bool dropped = false;
    for (size_t i = 0; i < blocks_.size();) {
        const code_block b = blocks_[i];
        if (b.overlaps(off, n)) {
            space_.slots_writable[b.start[0]] = stubs_.miss;
            cover(b, -1);
            blocks_[i] = blocks_.back();
            blocks_.pop_back();
            counts.dropped++;
            dropped = true;
        } else {
            i++;
        }
    }
    return dropped;
}

// A word's four flags are tested at once (the flags run four bytes past
// the arena), as a store of translated code tests them.
void translator::written(uint32_t off, uint32_t n) {
    const uint8_t *const flags = space_.watch + off;
    bool met = false;
    if (n == 4) {
        uint32_t four;
        std::memcpy(&four, flags, 4);
        met = four != 0;
    } else {
        for (uint32_t i = 0; i < n && !met; i++) met = flags[i] != 0;
    }
    if (met) drop_overlapping(off, n);
}

extern "C" bool jit_code_written(translator *t, uint32_t a, uint32_t n) noexcept {
    return t->drop_overlapping(a - arena_base, n);
}

// --- what runs again ------------------------------------------------------------

// A hash of the len bytes at off (those inside the arena), taken eight bytes
// at a time: the code a block of the interpreter ran can be a whole code
// memory of words, hashed at every miss there.
uint32_t translator::checksum(uint32_t off, uint32_t len) const {
    const unsigned char *p = space_.arena + off;
    const unsigned char *const end = space_.arena + std::min<uint32_t>(off + len, arena_size);
    uint64_t h = 0xCBF29CE484222325u;
    const auto mix = [&h](uint64_t bytes) {
        h = (h ^ bytes) * 0x9E3779B97F4A7C15u;
        h ^= h >> 32;
    };
    for (; end - p >= 8; p += 8) {
        uint64_t eight;
        std::memcpy(&eight, p, 8);
        mix(eight);
    }
    for (; p < end; p++) mix(*p);
    return (uint32_t)h;
}

// The code at off ran before, and has not changed since.
bool translator::hot(uint32_t off) const {
    return seen_len_[off] != 0 && !untranslatable_[off] &&
           checksum(off, seen_len_[off]) == seen_sum_[off];
}

// The interpreter ran a block from off to the instruction at last.
void translator::ran(uint32_t off, vmaddr last) {
    const uint32_t last_off = std::max<uint32_t>(last - arena_base, off);
    const uint16_t len =
        (uint16_t)std::min<uint32_t>({last_off - off + 8, arena_size - off, 0xFFFF});
    const uint32_t sum = checksum(off, len);
    // Code that could not be translated may be translatable once rewritten.
    if (len != seen_len_[off] || sum != seen_sum_[off]) untranslatable_[off] = false;
    if (seen_len_[off] == 0) seen_at_.push_back(off);
    seen_len_[off] = len;
    seen_sum_[off] = sum;
}

void translator::translate(uint32_t off) {
    if ((size_t)(space_.code_writable + space_.code_size - code_cur_) < block_room ||
        blocks_.size() == max_blocks || sites_.size() > max_sites - 4 * 256)
        flush();
    const void *entry = nullptr;
    size_t used = 0;
    code_block b;
    if (!emit_block(env_, off, code_cur_, block_room, &entry, &used, &b) || b.end[0] == off) {
        untranslatable_[off] = true;  // its first instruction is the interpreter's
        return;
    }
    code_cur_ += used;
    blocks_.push_back(b);
    cover(b, +1);
    space_.slots_writable[off] = entry;
    counts.blocks++;
}

// --- the dispatcher -----------------------------------------------------------------

bool translator::interpret(interp_stop stop, vmaddr pc, vmaddr *next) {
    if (stop == interp_stop::after_step) {
        counts.steps++;
        return m_->run_loop<interp_stop::after_step>('r', pc, next, nullptr);
    }
    counts.interpreted++;
    vmaddr last = pc;
    if (!m_->run_loop<interp_stop::after_block>('r', pc, next, &last)) return false;
    ran(pc - arena_base, last);
    return true;
}

void translator::run() {
    m_->sp = 0;
    m_->steps_left = m_->step_limit;
    m_->reg[RA].u = m_->reg[RB].u = cod_base;
    vmaddr pc = cod_base;
    for (;;) {
        const uint32_t off = pc - arena_base;
        if (off > arena_size - 4) {  // the interpreter reports it
            if (!interpret(interp_stop::after_step, pc, &pc)) return;
            continue;
        }
        if (space_.slots[off] != stubs_.miss) {
            const uint64_t r = stubs_.enter(m_, space_.slots[off]);
            pc = (vmaddr)r;
            switch ((exit_reason)(r >> 32)) {
                case EXIT_MISS: break;
                case EXIT_STEP:
                    if (!interpret(interp_stop::after_step, pc, &pc)) return;
                    break;
                case EXIT_FAULT:
                    counts.faults++;
                    m_->fault_ip = space_.shared->fault_insn;
                    m_->vm_fault(fault_kinds[space_.shared->fault_kind % 3],
                                 space_.shared->fault_addr);
            }
            continue;
        }
        if (hot(off)) {
            translate(off);
            if (space_.slots[off] != stubs_.miss) continue;
        }
        if (!interpret(interp_stop::after_block, pc, &pc)) return;
    }
}

bool translator::owns(const void *ip) const {
    const unsigned char *p = static_cast<const unsigned char *>(ip);
    return p >= space_.code && p < space_.code + space_.code_size;
}

const fault_site *translator::site_at(const void *ip) const {
    const uint8_t *p = static_cast<const uint8_t *>(ip);
    auto it = std::lower_bound(sites_.begin(), sites_.end(), p,
                               [](const fault_site &s, const uint8_t *q) { return s.host < q; });
    return it != sites_.end() && it->host == p ? &*it : nullptr;
}
