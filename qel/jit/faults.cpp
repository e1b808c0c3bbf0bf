// Hardware faults of translated code, and the translator's entry point.
//
// A load or store of generated code outside the arena touches memory that is
// not mapped. The handler finds the host instruction in the table of fault
// sites, reads the VM address from the host register the site names, fills
// jit_shared and resumes at the fault stub, which returns to the dispatcher:
// it reports the fault as the interpreter does. A fault anywhere else is
// none of ours: the previous handler takes it.
#include <signal.h>
#include <atomic>
#include <ucontext.h>
#include "jit.h"
#include <cstdlib>
#include "core/translator.h"

namespace {

// The translator running generated code: one at a time in a process, as the
// handler is the process's.
std::atomic<translator *> active{nullptr};
struct sigaction previous_segv, previous_bus;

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

void on_fault(int sig, siginfo_t *info, void *context) {
    ucontext_t *uc = static_cast<ucontext_t *>(context);
    const void *ip = reinterpret_cast<const void *>(uc->uc_mcontext.gregs[REG_RIP]);
    translator *t = active.load();
    const fault_site *site = t && t->owns(ip) ? t->site_at(ip) : nullptr;
    if (!site) {
        pass_on(sig, info, context);
        return;
    }
    jit_shared *shared = t->shared();
    shared->fault_kind = site->kind;
    shared->fault_addr = (uint32_t)(context_reg(uc, site->reg) + site->disp);
    greg_t &rb = uc->uc_mcontext.gregs[REG_R13];  // VM register rB (emit.cpp)
    rb = (greg_t)(uint32_t)(rb + site->rb_step);
    shared->fault_insn = site->insn;
    uc->uc_mcontext.gregs[REG_RIP] = reinterpret_cast<greg_t>(t->stubs().fault);
}

// Installs the handler for the life of a run, and takes it away again, with
// the arena lent to the translator's address space. The caller has made t
// the active translator.
class translated_run {
public:
    translated_run(machine &m, translator &t) : m_(m), own_arena_(m.arena) {
        std::memcpy(t.space().arena, m.arena, arena_size);
        m.arena = t.space().arena;
        m.watcher = &t;
        struct sigaction sa = {};
        sa.sa_sigaction = on_fault;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGSEGV, &sa, &previous_segv);
        sigaction(SIGBUS, &sa, &previous_bus);
    }
    ~translated_run() {
        sigaction(SIGSEGV, &previous_segv, nullptr);
        sigaction(SIGBUS, &previous_bus, nullptr);
        m_.watcher = nullptr;
        std::memcpy(own_arena_, m_.arena, arena_size);
        m_.arena = own_arena_;
    }
    translated_run(const translated_run &) = delete;
    translated_run &operator=(const translated_run &) = delete;

private:
    machine &m_;
    unsigned char *own_arena_;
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

bool run_translated(machine &m) {
    translator t(m);
    if (!t.open()) return false;
    translator *none = nullptr;
    if (!active.compare_exchange_strong(none, &t)) return false;  // another run translates
    struct release {
        ~release() { active.store(nullptr); }
    } released_at_end;
    const char *stats = std::getenv("QEL_JIT_STATS");
    struct report_at_end {
        const translator &t;
        bool on;
        ~report_at_end() {
            if (on) report(t.counts);
        }
    } at_end{t, stats && *stats && *stats != '0'};
    translated_run guard(m, t);
    t.run();
    return true;
}
