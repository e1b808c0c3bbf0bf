// Hardware faults of translated code, and the translator's entry point.
//
// A load or store of generated code outside the arena touches memory that is
// not mapped. The handler finds the host instruction in the table of fault
// sites, reads the VM address from the host register the site names, fills
// jit_shared and resumes at the fault stub, which returns to the dispatcher:
// it reports the fault as the interpreter does. A site after a push whose
// store the block left for later names it, and the handler writes it first. A fault anywhere else is
// none of ours: the handler that was there before takes it.
//
// The handler is the process's, installed once, by the first translated
// run, and never taken away: every thread finds its own running translator
// in thread-local state, so machines on different threads translate at
// once. A run translates only while the handler is still the one in place
// for SIGSEGV and SIGBUS; after a host has put one of its own there, runs
// are interpreted (a host that does so while a run is under way gets the
// faults of that run: see the README).
#include <signal.h>
#include <ucontext.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include "core/translator.h"
#include "jit.h"
#include "registers.h"

namespace {

// The translator running generated code on this thread, if any. Initial-exec
// TLS: the handler reads it without a call that could allocate.
__attribute__((tls_model("initial-exec"))) thread_local translator *active = nullptr;
struct sigaction previous_segv, previous_bus;
std::once_flag installed;

// The context's register for an x86-64 register number.
greg_t &context_reg(ucontext_t *uc, unsigned n) {
    static const int gregs_of[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                     REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                     REG_R12, REG_R13, REG_R14, REG_R15};
    return uc->uc_mcontext.gregs[gregs_of[n & 15]];
}

void pass_on(int sig, siginfo_t *info, void *context) {
    const struct sigaction &prev = sig == SIGBUS ? previous_bus : previous_segv;
    if (prev.sa_flags & SA_SIGINFO) {
        prev.sa_sigaction(sig, info, context);
    } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(sig);
    } else {
        // Returning re-runs the instruction, which faults again under the
        // default action.
        sigaction(sig, &prev, nullptr);
    }
}

// Writes the word of a push whose store the block left for later, into the
// VM address vm: a word the block proved to lie in the arena before it left
// the store out.
void write_pending(ucontext_t *uc, uint32_t vm) {
    unsigned char *base = reinterpret_cast<unsigned char *>(context_reg(uc, host::base));
    const uint32_t word = (uint32_t)context_reg(uc, host::kept_word);
    std::memcpy(base + vm, &word, 4);
}

void on_fault(int sig, siginfo_t *info, void *context) {
    ucontext_t *uc = static_cast<ucontext_t *>(context);
    const void *ip = reinterpret_cast<const void *>(uc->uc_mcontext.gregs[REG_RIP]);
    translator *t = active;
    const fault_site *site = t && t->owns(ip) ? t->site_at(ip) : nullptr;
    if (!site) {
        pass_on(sig, info, context);
        return;
    }
    greg_t &rb = context_reg(uc, host::of_vm[RB]);
    if (site->pending) write_pending(uc, (uint32_t)(rb + site->pending_disp));
    jit_shared *shared = t->shared();
    shared->fault_kind = site->kind;
    shared->fault_addr = (uint32_t)(context_reg(uc, site->reg) + site->disp);
    rb = (greg_t)(uint32_t)(rb + site->rb_step);
    shared->fault_insn = site->insn;
    uc->uc_mcontext.gregs[REG_RIP] = reinterpret_cast<greg_t>(t->stubs().fault);
}

void install_handler() {
    struct sigaction sa = {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &previous_segv);
    sigaction(SIGBUS, &sa, &previous_bus);
}

bool handler_in_place(int sig) {
    struct sigaction now;
    return sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
           now.sa_sigaction == on_fault;
}

// The handler, installed the first time; false when a host has replaced it.
bool fault_handler_ready() {
    std::call_once(installed, install_handler);
    return handler_in_place(SIGSEGV) && handler_in_place(SIGBUS);
}

// The bytes of `from` in [lo, hi) to `to`, a page at a time, skipping the
// pages that are zero in both: `to` is known to be zero there, and a page of
// a new machine's arena that was never written is then never touched. The
// pages of `from` other than zero are added to nonzero.
void copy_onto_zero(unsigned char *to, const unsigned char *from, uint32_t lo, uint32_t hi,
                    split_extent &nonzero) {
    static const unsigned char zero_page[4096] = {};
    for (uint32_t at = lo; at < hi;) {
        const uint32_t n = std::min<uint32_t>(sizeof zero_page, hi - at);
        if (std::memcmp(from + at, zero_page, n) != 0) {
            std::memcpy(to + at, from + at, n);
            nonzero.add(at, at + n);
        }
        at += n;
    }
}

// Clears the bytes of `to` in [lo, hi) that may differ from zero.
void clear_within(unsigned char *to, const split_extent &may_differ, uint32_t lo, uint32_t hi) {
    for (const extent &p : may_differ.part) {
        const uint32_t from = std::max(lo, p.lo), end = std::min(hi, p.hi);
        if (from < end) std::memset(to + from, 0, end - from);
    }
}

// Makes t this thread's running translator for the life of a run of m, with
// the arena lent to the translator's address space. What the machine knows
// of its arena (zero outside what was written since its reset, before any
// run) limits the copies to where the bytes may differ from zero: the
// translator's arena is cleared outside it, and of the rest only the pages
// that the run left other than zero are copied back, so that the machine's
// arena holds exactly the translator's as the run ends. The translator's
// arena is cleared only where an earlier run may have left it other than
// zero (translator::lent_written).
class translated_run {
public:
    translated_run(machine &m, translator &t)
        : m_(m), t_(t), own_arena_(m.arena), known_(m.written) {
        t.begin(m);
        if (m.run_wrote) known_.cover(arena_size);
        unsigned char *lent = t.space().arena;
        known_.visit(
            arena_size,
            [&](uint32_t lo, uint32_t hi) { std::memcpy(lent + lo, m.arena + lo, hi - lo); },
            [&](uint32_t lo, uint32_t hi) { clear_within(lent, t.lent_written, lo, hi); });
        m.note_run();  // the run may write the arena anywhere
        m.arena = lent;
        m.watcher = &t;
        active = &t;
    }
    ~translated_run() {
        active = nullptr;
        m_.watcher = nullptr;
        const unsigned char *lent = m_.arena;
        unsigned char *own = own_arena_;
        split_extent &lent_written = t_.lent_written;
        lent_written = known_;
        known_.visit(
            arena_size,
            [&](uint32_t lo, uint32_t hi) { std::memcpy(own + lo, lent + lo, hi - lo); },
            [&](uint32_t lo, uint32_t hi) { copy_onto_zero(own, lent, lo, hi, lent_written); });
        m_.arena = own_arena_;
        t_.end();
    }
    translated_run(const translated_run &) = delete;
    translated_run &operator=(const translated_run &) = delete;

private:
    machine &m_;
    translator &t_;
    unsigned char *own_arena_;
    split_extent known_;  // outside it the machine's arena is zero
};

void report(const jit_counts &c) {
    std::fprintf(stderr,
                 "translator: %llu blocks translated, %llu dropped, %llu cold blocks interpreted, "
                 "%llu instructions stepped, %llu writes that met translated code, %llu flushes, "
                 "%llu faults in translated code\n",
                 (unsigned long long)c.blocks, (unsigned long long)c.dropped,
                 (unsigned long long)c.interpreted, (unsigned long long)c.steps,
                 (unsigned long long)c.watched_writes, (unsigned long long)c.flushes,
                 (unsigned long long)c.faults);
}

}  // namespace

namespace {
// The translator of this thread's runs, kept from one run to the next.
thread_local std::unique_ptr<translator> kept;
}  // namespace

bool run_translated(machine &m) {
    if (active || !fault_handler_ready()) return false;  // a run within a run, or no handler
    if (!kept) {
        kept.reset(new translator);
        if (!kept->open(m)) {
            kept.reset();
            return false;
        }
    }
    translator &t = *kept;
    translated_run guard(m, t);
    const char *stats = std::getenv("QEL_JIT_STATS");
    struct report_at_end {
        const translator &t;
        bool on;
        ~report_at_end() {
            if (on) report(t.counts);
        }
    } at_end{t, stats && *stats && *stats != '0'};
    t.run();
    return true;
}
