// The translator's parts: the dispatcher that runs a program through
// translated blocks and the interpreter, the block table with its watch on
// writes into translated code, and the emitter of host code.
//
// A block is the host code for a straight run of VM instructions from one
// start address: conditional branches leave it on their taken side and the
// run goes on after them; a call is a host call, after which the run goes on
// with the code the VM returns to, and a call of a short straight routine
// runs on through the routine's code (in a run with a step limit a call that
// is not run through ends the block); it ends at a return, an indirect jump,
// an instruction that the interpreter must run (host services, code-block
// copies, unknown words, "exit") or a length limit. Blocks go to each other
// through the slot table (vmspace.h), so dropping a block is resetting its
// slot: no block holds a direct jump into another (but for a jump to its
// own start).
#pragma once
#include <cstdint>
#include <vector>
#include "core/machine.h"
#include "vmspace.h"

// Why generated code returned to the dispatcher.
enum exit_reason : uint32_t {
    EXIT_MISS,   // the VM code at pc has no block (or a block was dropped)
    EXIT_STEP,   // the interpreter must run the instruction at pc
    EXIT_FAULT,  // a VM fault, described in jit_shared
};

// A host instruction of generated code that accesses VM memory and faults
// when the address is outside the arena.
struct fault_site {
    const uint8_t *host;  // the host instruction
    vmaddr insn;          // the VM instruction it belongs to
    uint8_t kind;         // FAULT_READ or FAULT_WRITE
    uint8_t reg;          // host register (x86-64 number) with the VM address
    int8_t disp;          // added to it: the VM address is reg + disp
    // A push fused with the pop after it leaves rB in place: at a fault the
    // push has stepped rB by this much in the interpreter.
    int8_t rb_step;
    // A push whose store the block left for later (emit.cpp): at a fault
    // here, edx holds its word, for the VM address rB + pending_disp (rB's
    // host register as at the fault), which the handler writes first.
    bool pending;
    int8_t pending_disp;
};

// The VM code a block covers, as arena offsets [start, end): its own run
// first, then the routines it runs through (emit.cpp), which may overlap it.
struct code_block {
    static constexpr int max_ranges = 3;
    uint32_t start[max_ranges] = {}, end[max_ranges] = {};
    int ranges = 0;

    bool overlaps(uint32_t off, uint32_t n) const {
        for (int r = 0; r < ranges; r++)
            if (start[r] < off + n && off < end[r]) return true;
        return false;
    }
};

// What a run did, for QEL_JIT_STATS.
struct jit_counts {
    uint64_t blocks = 0;          // blocks translated
    uint64_t dropped = 0;         // blocks dropped because their code was written
    uint64_t interpreted = 0;     // blocks run by the interpreter (cold code)
    uint64_t steps = 0;           // instructions handed to the interpreter from translated code
    uint64_t watched_writes = 0;  // writes that met translated code (the slow path)
    uint64_t flushes = 0;         // times the code space filled up
    uint64_t faults = 0;          // VM faults met by translated code
};

// The stubs at the start of the code space.
struct jit_stubs {
    // Runs generated code at code for machine m; returns (reason << 32) | pc.
    uint64_t (*enter)(machine *m, const void *code) = nullptr;
    const void *miss = nullptr;   // ecx: VM pc
    const void *step = nullptr;   // ecx: VM pc
    const void *fault = nullptr;  // jit_shared filled
};

class translator;

// What the emitter needs besides the VM code.
struct emit_env {
    const vm_space *space;
    const jit_stubs *stubs;
    translator *owner;                      // for the slow path of stores
    int32_t reg_disp, stack_disp, sp_disp;  // fields of the machine, from its address
    bool budgeted;                          // the run has a step limit
    int32_t steps_disp;                     // the machine's steps_left
    std::vector<fault_site> *sites;
};

// Code is written at code, in the writable view of env.space; every address
// handed back (the stubs, a block's entry, the fault sites) is in its
// executable view.
// Writes the stubs at code; returns their size in bytes, 0 when they do not fit.
size_t emit_stubs(const emit_env &env, unsigned char *code, size_t room, jit_stubs *stubs);

// Translates the VM code at arena offset start into host code at code (room
// bytes). On success: *entry is the block's host entry, *used its size,
// *covers the VM code it covers (its first range ends at the arena offset
// after its own run). False when it does not fit in room.
bool emit_block(const emit_env &env, uint32_t start, unsigned char *code, size_t room,
                const void **entry, size_t *used, code_block *covers);

// Called by generated code after a store into a byte that translated code
// covers: drops the blocks the n bytes at VM address a overlap. True when
// it dropped one (the running block may be among them: generated code then
// returns to the dispatcher).
extern "C" bool jit_code_written(translator *t, uint32_t a, uint32_t n) noexcept;

// A translator serves one run at a time, and may serve run after run, of
// any machine: what is costly to make (the address space, the stubs, the
// tables) is made once by open, and end clears only what a run used.
class translator final : public arena_watcher {
public:
    // m shows where the fields of every machine lie.
    bool open(const machine &m);
    // Makes m the machine of the next run.
    void begin(machine &m);
    // Runs the program from the start of code memory. Ends as
    // machine::interp_debug('r') does (a halt is thrown through).
    void run();
    // Forgets the run's blocks and what it saw, ready for another.
    void end();

    void written(uint32_t off, uint32_t n) override;
    bool drop_overlapping(uint32_t off, uint32_t n);

    // For the fault handler.
    bool owns(const void *ip) const;
    const fault_site *site_at(const void *ip) const;
    const jit_stubs &stubs() const { return stubs_; }
    jit_shared *shared() const { return space_.shared; }

    vm_space &space() { return space_; }
    // Where the arena of the address space may differ from zero (runs lend
    // it to machines: faults.cpp); zero everywhere else.
    split_extent lent_written{machine::code_side_end()};
    jit_counts counts;

private:
    bool hot(uint32_t off) const;
    void ran(uint32_t off, vmaddr last);
    uint32_t checksum(uint32_t off, uint32_t len) const;
    void translate(uint32_t off);
    void cover(const code_block &b, int delta);
    void cover_part(const code_block &b, int first, int last, uint32_t lo, uint32_t hi, int delta);
    void flush();
    // Runs the interpreter for one block or one instruction from pc; false
    // when the run ended.
    bool interpret(interp_stop stop, vmaddr pc, vmaddr *next);

    machine *m_ = nullptr;
    vm_space space_;
    emit_env env_{};
    jit_stubs stubs_;
    // In the writable view of the code space:
    unsigned char *blocks_code_ = nullptr;  // first byte after the stubs
    unsigned char *code_cur_ = nullptr;     // next free byte
    std::vector<code_block> blocks_;
    std::vector<fault_site> sites_;
    std::vector<uint16_t> cover_;  // blocks covering each arena byte
    // The code seen at each start position: a checksum and the length of the
    // block the interpreter ran there (0: not seen). Code is translated when
    // it runs again unchanged.
    std::vector<uint32_t> seen_sum_;
    std::vector<uint16_t> seen_len_;
    std::vector<uint32_t> seen_at_;  // the positions where seen_len_ is set
    // The code seen there starts with an instruction for the interpreter.
    std::vector<bool> untranslatable_;
};
