// The emulated 8086: registers, 1 MiB of memory and a run loop, on the
// unicorn CPU emulator. Only interrupts and the emulator's reading of code
// for translation are hooked, so translated code runs at the emulator's
// speed; an instruction counter is hooked in only when a step bound is
// asked for. An instruction that the emulator cannot run (encoding.h) is
// never handed to its translator: the run ends there as at an invalid
// opcode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct uc_struct;
struct uc_context;

namespace dosrun {

enum class Reg { ax, bx, cx, dx, si, di, bp, sp, cs, ds, es, ss, ip, flags };

// Why a run ended.
enum class RunEnd {
    stopped,              // an interrupt handler called stop()
    step_limit,           // the step bound was reached
    halted,               // a HLT instruction
    invalid_instruction,  // an opcode the processor does not know
    memory_fault,         // an access outside the address space
    emulator_error,       // any other failure of the emulator
};

class Cpu {
public:
    static constexpr size_t kRegisterCount = static_cast<size_t>(Reg::flags) + 1;

    static constexpr uint32_t kMemorySize = 0x100000;  // the 8086's 1 MiB
    static constexpr uint32_t kAddressMask = kMemorySize - 1;

    // How a step bound is kept. per_block charges each translated block at
    // its entry with the instructions it holds and counts one at a time only
    // the block in which the bound falls, so that translated code carries no
    // call per instruction; per_instruction calls a counter before every
    // instruction (the reference that the other is checked against). Both
    // stop before the same instruction.
    enum class StepCounting { per_block, per_instruction };

    explicit Cpu(StepCounting counting = StepCounting::per_block);
    ~Cpu();
    Cpu(const Cpu &) = delete;
    Cpu &operator=(const Cpu &) = delete;

    // False when the emulator could not be set up; error() says why.
    bool ready() const { return engine_ != nullptr; }
    // The processor as it was new, for another program: all of its state
    // (every register, the FPU's and the vector unit's included, descriptor
    // tables, machine-specific registers) and memory cleared. What the
    // emulator translated for earlier programs is kept where the bytes it
    // was translated from are the same when the next run starts (a new
    // translation costs far more than the run of most programs).
    void reset();
    const std::string &error() const { return error_; }

    uint16_t get(Reg reg) const;
    void set(Reg reg, uint16_t value);
    uint8_t low(Reg reg) const { return get(reg) & 0xFF; }
    uint8_t high(Reg reg) const { return get(reg) >> 8; }
    void setLow(Reg reg, uint8_t value) { set(reg, (get(reg) & 0xFF00) | value); }
    class RegisterBatch;
    // Every register of the batch in one call into the emulator.
    void read(RegisterBatch &batch) const;
    void write(RegisterBatch &batch);

    // Memory by linear address; addresses wrap at 1 MiB as on the 8086.
    uint8_t peek(uint32_t linear) const { return memory_[linear & kAddressMask]; }
    // Writes through the emulator, so that code it has translated from these
    // bytes is dropped.
    void poke(uint32_t linear, const uint8_t *bytes, size_t count);
    // The whole memory, for loading a program before the first run.
    uint8_t *memory() { return memory_; }

    using InterruptHandler = std::function<void(unsigned number)>;
    // Runs from the current CS:IP until a handler stops it or the processor
    // cannot go on. max_steps 0 means no bound.
    RunEnd run(const InterruptHandler &handler, uint64_t max_steps);
    void stop();

    uint64_t faultAddress() const { return fault_address_; }
    // The linear address of the code byte that the emulator read last, to
    // name the place should the emulator itself fail while translating.
    uint64_t lastCodeRead() const { return last_code_read_; }
    std::string emulatorMessage() const;

private:
    friend struct CpuHooks;   // the emulator's callbacks, in cpu.cpp
    friend struct StepHooks;  // and those that count steps, in step_count.cpp

    void dropTranslations(uint32_t linear, size_t count);
    void keepTranslatedBytes();
    void dropChangedTranslations();
    void dropAllTranslations();
    void dropCrowdedTranslations();
    void flushTranslationsWhenFull();
    void dropPageTranslations(size_t page);
    void dropTranslationsAtStop(uint64_t linear);
    bool cannotRunAt(uint64_t linear) const;
    bool isStop(uint64_t linear) const;
    void setStop(uint64_t linear, bool on);
    uint32_t linearIp() const;
    uint32_t fullIp() const;
    bool resumeAfterStop(int err, bool &unrunnable);
    int runOnce(uint32_t start);

    // Step counting (step_count.cpp).
    struct Block {
        uint64_t start = 0;
        uint64_t size = 0;
        uint64_t charged = 0;     // instructions charged at its entry
        bool alone = false;       // the one instruction that a store into its block cut short
        bool one_by_one = false;  // its instructions are counted one at a time
        bool known = false;
        bool counted_any = false;   // of them, since its entry
        uint64_t last_counted = 0;  // the address counted last
    };
    // A range of code whose blocks are counted one instruction at a time:
    // where a bound fell, or a block the library does not account for.
    struct CountedRange {
        uint64_t begin = 0, end = 0;
        size_t hook = 0;
    };
    static constexpr size_t kCountedRanges = 8;
    enum class Pause { none, count_one_by_one, bound_inside };
    // A stop put where the instruction lies before which the bound falls
    // (bound_stop.cpp), found by translating the block that holds it up to
    // a run of stop addresses (window), at whose first instruction the
    // translation halts.
    struct BoundStop {
        bool active = false;
        uint64_t start = 0, end = 0;  // the block up to the stop
        uint64_t count = 0;           // its instructions
        uint64_t window_begin = 0, window_end = 0;
        uint32_t added = 0;  // the window's stops that were not stops before, by offset
    };
    enum class BoundHalt { elsewhere, reached, short_of_it };
    bool placeBoundStop(uint64_t start, uint64_t size, uint64_t instructions, uint64_t left);
    bool translateUpTo(uint64_t start, uint64_t size, uint64_t from, BoundStop &found);
    void setWindow(BoundStop &stop, bool on);
    void dropBoundStop();
    BoundHalt haltAtBound(uint64_t linear);
    void installCounter();
    void countBlock(uint64_t start, uint64_t size);
    void countInstruction(uint64_t address);
    void charge(uint64_t start, uint64_t size, uint64_t instructions);
    bool cutShort(uint64_t start, uint64_t size) const;
    bool blockStillTranslated(const Block &block) const;
    bool insideCountedRange(uint64_t start, uint64_t size) const;
    void pause(Pause why, uint64_t start, uint64_t size);
    void resumeAfterPause();
    void countOneByOne(uint64_t begin, uint64_t end);
    void dropCountedRange(size_t index);
    void dropCountedRanges();
    uint64_t instructionsBefore(uint64_t start, uint64_t end, uint64_t whole);

    uc_struct *engine_ = nullptr;
    uc_context *fresh_state_ = nullptr;    // the processor as new
    std::vector<uint64_t> fresh_control_;  // its control registers (cpu.cpp)
    bool hooked_ = false;                  // the hooks of every run are in place
    StepCounting counting_mode_;
    bool counting_ = false;  // so are the ones that count steps
    std::string error_;
    // Mapped from the system, which gives back cleared pages on request:
    // cheaper than clearing all of it for each program, which touches few.
    uint8_t *memory_ = nullptr;
    const InterruptHandler *handler_ = nullptr;
    uint64_t max_steps_ = 0;
    uint64_t steps_ = 0;
    bool stopped_ = false;
    bool step_limit_ = false;
    uint64_t next_instruction_ = 0;  // linear address, when the bound was reached
    // The block that ran last (per_block): a store of a block into its own
    // code makes the emulator leave it before that store and run the store
    // again as a block of one instruction, so the block is charged again
    // with only what ran of it.
    Block last_block_;
    Pause pause_ = Pause::none;
    uint64_t pause_start_ = 0, pause_size_ = 0;
    // Kept for the rest of the run, so that a loop through such a range
    // finds it translated; the oldest goes when a new one is needed.
    BoundStop bound_stop_;
    uint64_t pause_instructions_ = 0;  // of the block paused before (bound_inside)
    CountedRange counted_[kCountedRanges];
    size_t counted_count_ = 0;
    uint64_t fault_address_ = 0;
    int last_error_ = 0;
    uint64_t last_code_read_ = 0;
    // The translator's code reads in each 4 KiB page, alias above 1 MiB
    // included, since the page's translations were last dropped (0: none
    // to drop). A page read much holds many translations, and each store
    // of a program into it makes the emulator go through all of them.
    std::vector<uint32_t> code_reads_ = std::vector<uint32_t>((kMemorySize + 0x10000) / 0x1000);
    // All the translator's code reads since every translation was last
    // dropped at once.
    uint64_t code_reads_since_flush_ = 0;
    // The bytes of those pages as the last run left them, which is what the
    // translations still kept were made from; compared with the memory of
    // the next program when it starts to run.
    std::vector<uint8_t> translated_bytes_;
    bool check_translations_ = false;
    // Addresses at which the emulator stops before translating an
    // instruction (sorted): each holds, or held, an encoding it cannot run.
    std::vector<uint64_t> stops_;
    // Set when the translator read an unrunnable encoding at an address not
    // yet among stops_: what it translated then is discarded unrun.
    bool refused_ = false;
    uint64_t refused_at_ = 0;
};

// Registers read and set together (a DOS call reads and sets most of
// them): made once, used for many calls; value(i) is of the i-th register
// named when it was made.
class Cpu::RegisterBatch {
public:
    RegisterBatch(std::initializer_list<Reg> regs);
    RegisterBatch(const RegisterBatch &) = delete;
    RegisterBatch &operator=(const RegisterBatch &) = delete;

    size_t size() const { return count_; }
    uint16_t value(size_t i) const { return i < count_ ? static_cast<uint16_t>(cells_[i]) : 0; }
    void setValue(size_t i, uint16_t value) {
        if (i < count_) cells_[i] = value;
    }

private:
    friend class Cpu;
    size_t count_ = 0;
    int ids_[kRegisterCount] = {};
    // Each as wide as any register the emulator writes; it writes and reads
    // the low bytes only.
    uint64_t cells_[kRegisterCount] = {};
    void *places_[kRegisterCount] = {};
};

}  // namespace dosrun
