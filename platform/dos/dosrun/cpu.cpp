#include "cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <sys/mman.h>

#include "encoding.h"

namespace dosrun {
namespace {

// Emulator register names, in the order of Reg.
const int kRegisterIds[] = {
    UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,    UC_X86_REG_SI,
    UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_CS,    UC_X86_REG_DS,
    UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_IP, UC_X86_REG_FLAGS,
};
static_assert(std::size(kRegisterIds) == Cpu::kRegisterCount, "one emulator register per Reg");

constexpr uint64_t kPageSize = 0x1000;

// Written through the emulator before the rest of a new processor's state
// is put back at once: a change of paging or protection there flushes the
// emulator's address translations, which restoring the state does not.
const int kControlRegisterIds[] = {UC_X86_REG_CR0, UC_X86_REG_CR3, UC_X86_REG_CR4};
// Code reads of the translator in one page, since its translations were
// last dropped, above which they are dropped before the next program: the
// page's code translated several times over.
constexpr uint32_t kCrowdedPageReads = 4 * 4096;
// Code reads of the translator after which all translations are dropped
// before the next program: the library's code buffer filled after about
// 7.8 million (programs went wrong from there on); a quarter of that
// leaves room for code that translates into more.
constexpr uint64_t kFlushCodeReads = 2000000;
// Bytes of a changed page that differ no further apart than this are
// dropped as one range: each drop costs more than comparing them.
constexpr size_t kDropGap = 64;
// Linear addresses 1 MiB to 1 MiB + 64 KiB - 16 are reachable from real
// mode; the 8086 wraps them to the bottom of memory, and so does this map.
constexpr uint32_t kWrapSize = 0x10000;
constexpr uint32_t kSegmentSize = 0x10000;
// Never reached: real-mode linear addresses stay below 1 MiB + 64 KiB. It
// stays in the emulator's list of stop addresses, which may not be empty.
constexpr uint64_t kNoEndAddress = 0xFFFFFFFFull;
// Readable and writable, not executable: the emulator then reports each
// code read of its translator to the code-read hook.
constexpr uint32_t kMemoryAccess = UC_PROT_READ | UC_PROT_WRITE;

}  // namespace

struct CpuHooks {
    static void interrupt(uc_engine *, uint32_t number, void *self) {
        Cpu &cpu = *static_cast<Cpu *>(self);
        (*cpu.handler_)(number);
    }
    // Called for every byte or word of code that the translator reads (and
    // only then: translated code runs unhooked). An instruction is always read
    // from its first byte on, so any address read may start one. An encoding
    // that the emulator cannot run is refused there: the translation in
    // progress is spoiled (refused reads give zeros) and the emulator stops
    // before running any of it. run() then makes the address a stop and
    // translates again: the emulator checks its stops where instructions
    // start, so it halts before the instruction if one starts there, and reads
    // on, this time unrefused, if the bytes were an operand of another.
    // The emulator does not wrap IP at the end of the code segment as the
    // 8086 does, but reads on above it: a read there is refused in the same
    // way, and run() takes the stop there to offset 0 of the segment.
    static bool codeRead(uc_engine *, uc_mem_type, uint64_t address, int, int64_t, void *self) {
        Cpu &cpu = *static_cast<Cpu *>(self);
        cpu.last_code_read_ = address;
        if (address / kPageSize < cpu.code_reads_.size()) {
            uint32_t &reads = cpu.code_reads_[address / kPageSize];
            if (reads < UINT32_MAX) ++reads;
        }
        ++cpu.code_reads_since_flush_;
        if (cpu.refused_) return false;
        if (cpu.isStop(address)) return true;
        // Below 64 KiB every address lies within the code segment.
        bool in_segment =
            address < kSegmentSize || address < (uint64_t{cpu.get(Reg::cs)} << 4) + kSegmentSize;
        if (in_segment && !cpu.cannotRunAt(address)) return true;
        cpu.refused_ = true;
        cpu.refused_at_ = address;
        return false;
    }
    static bool unmapped(uc_engine *, uc_mem_type, uint64_t address, int, int64_t, void *self) {
        static_cast<Cpu *>(self)->fault_address_ = address;
        return false;
    }
};

Cpu::Cpu(StepCounting counting) : counting_mode_(counting) {
    void *memory =
        mmap(nullptr, kMemorySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        error_ = std::strerror(errno);
        return;
    }
    memory_ = static_cast<uint8_t *>(memory);
    uc_engine *uc = nullptr;
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
    if (err != UC_ERR_OK) {
        error_ = uc_strerror(err);
        return;
    }
    err = uc_mem_map_ptr(uc, 0, kMemorySize, kMemoryAccess, memory_);
    if (err == UC_ERR_OK) err = uc_mem_map_ptr(uc, kMemorySize, kWrapSize, kMemoryAccess, memory_);
    if (err == UC_ERR_OK) err = uc_ctl_exits_enable(uc);
    if (err == UC_ERR_OK) {
        stops_.push_back(kNoEndAddress);
        err = uc_ctl_set_exits(uc, stops_.data(), stops_.size());
    }
    // The state of the new processor, put back for every program.
    if (err == UC_ERR_OK) err = uc_context_alloc(uc, &fresh_state_);
    if (err == UC_ERR_OK) err = uc_context_save(uc, fresh_state_);
    if (err != UC_ERR_OK) {
        error_ = uc_strerror(err);
        if (fresh_state_) uc_context_free(fresh_state_);
        fresh_state_ = nullptr;
        uc_close(uc);
        return;
    }
    engine_ = uc;
    fresh_control_.resize(std::size(kControlRegisterIds));
    for (size_t i = 0; i < fresh_control_.size(); ++i)
        uc_reg_read(uc, kControlRegisterIds[i], &fresh_control_[i]);
}

Cpu::~Cpu() {
    if (fresh_state_) uc_context_free(fresh_state_);
    if (engine_) uc_close(engine_);
    if (memory_) munmap(memory_, kMemorySize);
}

void Cpu::reset() {
    for (size_t i = 0; i < fresh_control_.size(); ++i)
        uc_reg_write(engine_, kControlRegisterIds[i], &fresh_control_[i]);
    uc_context_restore(engine_, fresh_state_);
    // A refused translation that was never dropped (the run ended before)
    // holds zeros for code: drop everything.
    flushTranslationsWhenFull();
    if (refused_) dropAllTranslations();
    dropCrowdedTranslations();
    if (stops_.size() > 1) {
        for (uint64_t stop : stops_)
            if (stop != kNoEndAddress) dropTranslationsAtStop(stop);
        stops_.assign(1, kNoEndAddress);
        uc_ctl_set_exits(engine_, stops_.data(), stops_.size());
    }
    // A reset after another one with no run between keeps the bytes the
    // translations were made from, not those of the program never run.
    if (!check_translations_) keepTranslatedBytes();
    check_translations_ = true;
    // Private anonymous pages read as zeros once they are given back.
    if (madvise(memory_, kMemorySize, MADV_DONTNEED) != 0) std::memset(memory_, 0, kMemorySize);
    fault_address_ = last_code_read_ = next_instruction_ = 0;
    last_error_ = 0;
    refused_ = false;
    refused_at_ = 0;
}

// The bytes of every page that may hold translations, as the last run
// left them: the emulator has dropped what the program wrote over, and
// poke() what the DOS services wrote, so what it keeps matches them.
void Cpu::keepTranslatedBytes() {
    if (translated_bytes_.empty()) translated_bytes_.resize(kMemorySize);
    for (size_t page = 0; page < code_reads_.size(); ++page)
        if (code_reads_[page] > 0) {
            uint32_t begin = static_cast<uint32_t>(page * kPageSize) & kAddressMask;
            std::memcpy(&translated_bytes_[begin], &memory_[begin], kPageSize);
        }
}

// Before the first run after reset(): drops the translations of every
// byte that differs from what they were made from; the emulator drops each
// translation that covers any byte of the range.
void Cpu::dropChangedTranslations() {
    check_translations_ = false;
    for (size_t page = 0; page < code_reads_.size(); ++page) {
        if (code_reads_[page] == 0) continue;
        uint64_t page_begin = uint64_t{page} * kPageSize;
        const uint8_t *was = &translated_bytes_[page_begin & kAddressMask];
        const uint8_t *now = &memory_[page_begin & kAddressMask];
        if (std::memcmp(was, now, kPageSize) == 0) continue;
        size_t at = 0;
        while (at < kPageSize) {
            while (at < kPageSize && was[at] == now[at]) ++at;
            if (at == kPageSize) break;
            size_t end = at + 1, same = 0;
            for (size_t i = end; i < kPageSize && same < kDropGap; ++i) {
                if (was[i] != now[i]) {
                    end = i + 1;
                    same = 0;
                } else {
                    ++same;
                }
            }
            uc_ctl_remove_cache(engine_, page_begin + at, page_begin + end);
            at = end;
        }
    }
}

// Page by page: the library's flush of all translations clears its whole
// code buffer (a gigabyte) each time.
void Cpu::dropAllTranslations() {
    for (size_t page = 0; page < code_reads_.size(); ++page)
        if (code_reads_[page] > 0) dropPageTranslations(page);
}

// Translations kept from program to program pile up in the pages where
// programs run (a fuzzed program with another CS, or code rewritten, gives
// new ones beside the old): a store into such a page cost the emulator a
// walk over all of them. Pages whose code was read more than a few times
// over since they were last dropped start again empty.
void Cpu::dropCrowdedTranslations() {
    for (size_t page = 0; page < code_reads_.size(); ++page)
        if (code_reads_[page] > kCrowdedPageReads) dropPageTranslations(page);
}

// The emulator library keeps every translation in one code buffer (a
// gigabyte) and does not recover when it is full: programs then run other
// code than their own, and the library crashes. Long before that, between
// two programs, all translations are dropped at once, which empties it.
void Cpu::flushTranslationsWhenFull() {
    if (code_reads_since_flush_ < kFlushCodeReads) return;
    uc_ctl_flush_tlb(engine_);  // despite its name, the flush of all translations
    std::fill(code_reads_.begin(), code_reads_.end(), 0);
    code_reads_since_flush_ = 0;
}

void Cpu::dropPageTranslations(size_t page) {
    uint64_t begin = uint64_t{page} * kPageSize;
    uc_ctl_remove_cache(engine_, begin, begin + kPageSize);
    code_reads_[page] = 0;
}

// The translations that a stop shaped: those that end there (they hold the
// byte before it) and the one that halts there (it starts there), at the
// address and at its alias.
void Cpu::dropTranslationsAtStop(uint64_t linear) {
    dropTranslations(static_cast<uint32_t>(linear - 1) & kAddressMask, 2);
}

uint16_t Cpu::get(Reg reg) const {
    // A 64-bit cell takes whatever width the emulator writes.
    uint64_t value = 0;
    uc_reg_read(engine_, kRegisterIds[static_cast<size_t>(reg)], &value);
    return static_cast<uint16_t>(value);
}

void Cpu::set(Reg reg, uint16_t value) {
    uint64_t cell = value;
    uc_reg_write(engine_, kRegisterIds[static_cast<size_t>(reg)], &cell);
}

Cpu::RegisterBatch::RegisterBatch(std::initializer_list<Reg> regs) {
    for (Reg reg : regs) {
        if (count_ == kRegisterCount) break;
        ids_[count_] = kRegisterIds[static_cast<size_t>(reg)];
        places_[count_] = &cells_[count_];
        ++count_;
    }
}

void Cpu::read(RegisterBatch &batch) const {
    uc_reg_read_batch(engine_, batch.ids_, batch.places_, static_cast<int>(batch.count_));
}

void Cpu::write(RegisterBatch &batch) {
    uc_reg_write_batch(engine_, batch.ids_, batch.places_, static_cast<int>(batch.count_));
}

// The emulator keeps code it has translated even when its bytes are
// written from outside the program; drop what lies in the range, also at
// its alias above 1 MiB. The control call reads both addresses as 64-bit
// values.
void Cpu::dropTranslations(uint32_t linear, size_t count) {
    uint64_t begin = linear;
    uint64_t end = begin + count;
    uc_ctl_remove_cache(engine_, begin, end);
    if (begin < kWrapSize) {
        uint64_t alias_end = kMemorySize + std::min<uint64_t>(end, kWrapSize);
        uc_ctl_remove_cache(engine_, uint64_t{kMemorySize} + begin, alias_end);
    }
}

bool Cpu::cannotRunAt(uint64_t linear) const {
    if (!mayStartUnrunnable(peek(static_cast<uint32_t>(linear)))) return false;
    uint8_t code[kMaxInstructionLength];
    for (size_t i = 0; i < kMaxInstructionLength; ++i)
        code[i] = peek(static_cast<uint32_t>(linear + i));
    return emulatorCannotRun(code, kMaxInstructionLength);
}

bool Cpu::isStop(uint64_t linear) const {
    return std::binary_search(stops_.begin(), stops_.end(), linear);
}

// The emulator checks its stops when it translates. A new stop needs no
// other translation dropped than the spoiled one: no translated instruction
// starts there, the translator never got one that cannot run. A stop that
// goes is built into the translations that end or halt there: they go.
void Cpu::setStop(uint64_t linear, bool on) {
    auto place = std::lower_bound(stops_.begin(), stops_.end(), linear);
    if (on)
        stops_.insert(place, linear);
    else
        stops_.erase(place);
    uc_ctl_set_exits(engine_, stops_.data(), stops_.size());
    if (!on) dropTranslationsAtStop(linear);
}

uint32_t Cpu::linearIp() const { return (uint32_t{get(Reg::cs)} << 4) + get(Reg::ip); }

// IP as the emulator keeps it, which may have run past FFFFh.
uint32_t Cpu::fullIp() const {
    uint64_t value = 0;
    uc_reg_read(engine_, UC_X86_REG_EIP, &value);
    return static_cast<uint32_t>(value);
}

// After a stop that the emulator made by itself: false when the run is
// over (unrunnable tells whether at an unrunnable instruction).
bool Cpu::resumeAfterStop(int err, bool &unrunnable) {
    uint32_t ip = fullIp();
    uint64_t here = (uint64_t{get(Reg::cs)} << 4) + ip;
    if (refused_) {
        // Nothing of the spoiled translation ran: it began at CS:IP.
        setStop(refused_at_, true);
        uint64_t first = std::min(here, refused_at_), last = std::max(here, refused_at_);
        dropTranslations(static_cast<uint32_t>(first) & kAddressMask,
                         static_cast<size_t>(last - first) + 1);
        return true;
    }
    if (err != UC_ERR_OK || !isStop(here)) return false;
    switch (haltAtBound(here)) {
        case BoundHalt::reached: return false;
        case BoundHalt::short_of_it: return true;
        case BoundHalt::elsewhere: break;
    }
    if (ip >= kSegmentSize) {
        uint64_t wrapped = ip & (kSegmentSize - 1);
        uc_reg_write(engine_, UC_X86_REG_EIP, &wrapped);
        return true;
    }
    unrunnable = cannotRunAt(here);
    if (unrunnable) return false;
    setStop(here, false);  // the program has rewritten the bytes since
    return true;
}

// One run of the emulator from the linear address start, until it stops;
// returns the emulator's error code.
int Cpu::runOnce(uint32_t start) {
    refused_ = false;
    last_block_.known = false;
    return uc_emu_start(engine_, start, kNoEndAddress, 0, 0);
}

void Cpu::poke(uint32_t linear, const uint8_t *bytes, size_t count) {
    while (count > 0) {
        linear &= kAddressMask;
        size_t chunk = std::min<size_t>(count, kMemorySize - linear);
        uc_mem_write(engine_, linear, bytes, chunk);
        dropTranslations(linear, chunk);
        linear += static_cast<uint32_t>(chunk);
        bytes += chunk;
        count -= chunk;
    }
}

RunEnd Cpu::run(const InterruptHandler &handler, uint64_t max_steps) {
    handler_ = &handler;
    max_steps_ = max_steps;
    steps_ = 0;
    stopped_ = step_limit_ = false;

    // The hooks stay from one run to the next: a program after another
    // finds them in place.
    if (!hooked_) {
        uc_hook hook = 0;
        uc_hook_add(engine_, &hook, UC_HOOK_INTR, reinterpret_cast<void *>(&CpuHooks::interrupt),
                    this, 1, 0);
        uc_hook_add(engine_, &hook, UC_HOOK_MEM_FETCH_PROT,
                    reinterpret_cast<void *>(&CpuHooks::codeRead), this, 1, 0);
        uc_hook_add(engine_, &hook, UC_HOOK_MEM_UNMAPPED,
                    reinterpret_cast<void *>(&CpuHooks::unmapped), this, 1, 0);
        hooked_ = true;
    }
    if (max_steps > 0 && !counting_) installCounter();

    if (check_translations_) {
        dropChangedTranslations();
        last_code_read_ = 0;  // the library may read code to find what it drops
    }
    bool unrunnable = false;
    int err = runOnce(linearIp());
    while (!stopped_ && !step_limit_) {
        if (pause_ != Pause::none)
            resumeAfterPause();
        else if (!resumeAfterStop(err, unrunnable))
            break;
        err = runOnce(linearIp());
    }
    last_error_ = err;
    pause_ = Pause::none;
    dropBoundStop();
    dropCountedRanges();

    handler_ = nullptr;

    if (stopped_) return RunEnd::stopped;
    if (step_limit_) {
        // The emulator leaves the linear address of the next instruction in IP
        // here; put back the offset within CS.
        uint32_t base = uint32_t{get(Reg::cs)} << 4;
        set(Reg::ip, static_cast<uint16_t>(next_instruction_ - base));
        return RunEnd::step_limit;
    }
    if (unrunnable) return RunEnd::invalid_instruction;
    switch (err) {
        case UC_ERR_OK: return RunEnd::halted;  // the only other way the emulator returns
        case UC_ERR_INSN_INVALID: return RunEnd::invalid_instruction;
        case UC_ERR_READ_UNMAPPED:
        case UC_ERR_WRITE_UNMAPPED:
        case UC_ERR_FETCH_UNMAPPED: return RunEnd::memory_fault;
        default: return RunEnd::emulator_error;
    }
}

void Cpu::stop() {
    stopped_ = true;
    uc_emu_stop(engine_);
}

std::string Cpu::emulatorMessage() const { return uc_strerror(static_cast<uc_err>(last_error_)); }

}  // namespace dosrun
