// Writes a batch of random VM programs for the comparison of the translator
// with the interpreter (compare.sh): random_programs DIR COUNT START writes
// DIR/pN.qel and DIR/pN.in (its input) for N = 0 .. COUNT-1, the same batch
// for the same starting number.
//
// Every program runs a loop of random instructions several times, so that
// the translator takes it over: arithmetic, moves between registers, loads
// and stores (word, byte, displaced, stack), forward branches, calls by
// displacement and through rA, host services and routines, unknown words,
// and code it writes at run time and then calls (different code on
// different rounds, so that translations of it are dropped). Some programs
// end with a fault in a late round, when the loop runs as translated code: a
// load, a store, a jump or a call outside VM memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class rng {
public:
    explicit rng(uint64_t start) : s_(start * 6364136223846793005ull + 1442695040888963407ull) {}
    uint32_t next() {
        s_ = s_ * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)(s_ >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
    bool chance(uint32_t percent) { return below(100) < percent; }

private:
    uint64_t s_;
};

// Label names may hold neither digits nor A..F: a number n as letters g..z.
std::string tag(int n) {
    std::string t;
    do {
        t += (char)('g' + n % 20);
        n /= 20;
    } while (n > 0);
    return t;
}

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

// Registers a program may overwrite freely: not rA (data pointer), rB (data
// stack), rC (code fill pointer) or rD (round counter).
const char *const free_regs[] = {"r0", "r1", "r2", "r3", "r4", "r5",
                                 "r6", "r7", "r8", "r9", "rE", "rF"};
const char *const any_regs[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7",
                                "r8", "r9", "rA", "rB", "rC", "rD", "rE", "rF"};
const char *const arith[] = {"r0=r0+r1", "r0=r0-r1", "r0=r0*r1", "r0=r0&r1", "r0=r0^r1", "asr r0"};
const char *const services[] = {"printhex",  "printdec",   "putchar", "getchar",    "scanhex",
                                "calldummy", "getprocadr", "beginf",  "intbios 21", "initqel"};

constexpr int data_words = 64;

class program {
public:
    program(rng &r, int index) : r_(r), index_(index) {}
    std::string text();

private:
    rng &r_;
    int index_;
    int labels_ = 0;
    int subs_ = 0;
    std::vector<std::string> lines_;
    std::vector<std::string> sub_lines_;

    void emit(const std::string &l) { lines_.push_back(" " + l); }
    std::string any_value() {
        switch (r_.below(4)) {
            case 0: return hex(r_.below(16));
            case 1: return hex(0xFFFFFFFFu - r_.below(8));
            case 2: return hex(0x80000000u + r_.below(4));
            default: return hex(r_.next());
        }
    }
    std::string data_offset() { return hex(4 * r_.below(data_words)); }
    // A byte offset into the data words, not always a multiple of 4.
    std::string rough_offset() { return hex(r_.below(4 * data_words - 3)); }
    void item(int depth);
    void memory();
    void run_time_code();
    void subroutine_call();
    void fault();
};

void program::memory() {
    switch (r_.below(8)) {
        case 0: emit("r0=[rA+" + rough_offset() + "]"); break;
        case 1: emit("[rA+" + data_offset() + "]=r0"); break;
        case 2: emit("r0=[rA]"); break;
        case 3: emit("[rA]=r0"); break;
        case 4: emit("r0=byte[rA]"); break;
        case 5: emit("byte[rA]=r0"); break;
        case 6:
            emit("[--rB]=r0");
            emit("[--rB]=r1");
            emit("r0=[rB++]");
            emit("r1=[rB++]");
            break;
        default:
            emit("r0=@pointer");
            emit("[--rB]=r0");
            emit("rA=[rB++]");
            emit("rA=[rA]");
            break;
    }
}

// Lays code at buf and calls it: a load of a value that depends on the
// round, a printing service that alternates between rounds, and a return.
void program::run_time_code() {
    emit("r0=@buf");
    emit("rC=r0");
    emit("r0=rD");
    emit("code r0={r0}");
    if (r_.chance(50)) emit("'r1=r0");
    emit("r1=1");
    emit("r0=rD");
    emit("r0=r0&r1");
    emit("r1=60000");
    emit("r0=r0*r1");
    emit("r1=0015FF00");  // printhex, or printdec on odd rounds
    emit("r0=r0+r1");
    emit("[rC++]=r0");
    if (r_.chance(50)) {
        emit("code");
        emit("r0=r0+r1");
        emit("endcode");
    }
    emit("r0=000EFFFF");  // ret
    emit("[rC++]=r0");
    emit("rA=@buf");
    emit("call rA");
    emit("rA=@data");
}

void program::subroutine_call() {
    const std::string name = "sub" + tag(subs_++);
    sub_lines_.push_back(":" + name);
    const int n = 1 + (int)r_.below(4);
    for (int i = 0; i < n; i++) sub_lines_.push_back(std::string(" ") + arith[r_.below(6)]);
    if (r_.chance(30)) sub_lines_.push_back(" printhex");
    sub_lines_.push_back(r_.chance(50) ? " ret" : " endf");
    if (r_.chance(50)) {
        emit("call @" + name);
    } else {
        emit("rA=@" + name);
        emit("call rA");
        emit("rA=@data");
    }
}

// An access, jump or call that leaves VM memory in round 4 (the round
// counter's bit 2 selects an offset of 10000000).
void program::fault() {
    emit("r0=rD");
    emit("r1=4");
    emit("r0=r0&r1");
    emit("r1=04000000");
    emit("r0=r0*r1");
    switch (r_.below(5)) {
        case 0:
            emit("r1=@data");
            emit("r0=r0+r1");
            emit("rA=r0");
            emit("r0=[rA]");
            break;
        case 1:
            emit("r1=@data");
            emit("r0=r0+r1");
            emit("rA=r0");
            emit("[rA+8]=r0");
            break;
        case 2:  // the data stack moved out and back
            emit("r1=rB");
            emit("r0=r0+r1");
            emit("rB=r0");
            emit("[--rB]=r0");
            emit("r0=[rB++]");
            emit("r0=rD");
            emit("r1=4");
            emit("r0=r0&r1");
            emit("r1=04000000");
            emit("r0=r0*r1");
            emit("r1=r0");
            emit("r0=rB");
            emit("r0=r0-r1");
            emit("rB=r0");
            break;
        case 3: {
            const std::string l = "land" + tag(labels_++);
            emit("r1=@" + l);
            emit("r0=r0+r1");
            emit("rA=r0");
            emit("r0=0");
            emit("bz rA");
            lines_.push_back(":" + l);
            break;
        }
        default: {
            const std::string name = "sub" + tag(subs_++);
            sub_lines_.push_back(":" + name);
            sub_lines_.push_back(" ret");
            emit("r1=@" + name);
            emit("r0=r0+r1");
            emit("rA=r0");
            emit("call rA");
            break;
        }
    }
    emit("rA=@data");
}

void program::item(int depth) {
    const uint32_t k = r_.below(100);
    if (k < 25) {
        emit(std::string(arith[r_.below(6)]));
    } else if (k < 35) {
        emit(std::string(r_.chance(50) ? "r0=" : "r1=") + any_value());
    } else if (k < 45) {
        emit(std::string(free_regs[r_.below(12)]) + "=" + any_regs[r_.below(16)]);
    } else if (k < 62) {
        memory();
    } else if (k < 72 && depth < 2) {
        // A forward branch over a few items.
        const std::string l = "fwd" + tag(labels_++);
        emit(std::string(r_.chance(50) ? "bz @" : "bp @") + l);
        const int n = 1 + (int)r_.below(3);
        for (int i = 0; i < n; i++) item(depth + 1);
        lines_.push_back(":" + l);
    } else if (k < 80) {
        subroutine_call();
    } else if (k < 88) {
        emit(std::string(services[r_.below(10)]));
    } else if (k < 92) {
        emit("rA=FFF00000");
        emit("callext rA");
        emit("rA=@data");
    } else if (k < 94) {
        emit("dw " + hex(0x00500000u + r_.below(0x1000)));  // no instruction
    } else {
        run_time_code();
    }
}

std::string program::text() {
    std::string t = "% random program " + std::to_string(index_) + "\n";
    for (const char *reg : {"r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "rE", "rF"}) {
        emit("r0=" + any_value());
        emit(std::string(reg) + "=r0");
    }
    emit("r0=" + any_value());
    emit("r1=" + any_value());
    emit("rA=@data");
    emit("r0=0");
    emit("rD=r0");
    lines_.push_back(":loop");
    const int n = 4 + (int)r_.below(20);
    const int fault_at = r_.chance(30) ? (int)r_.below(n) : -1;
    for (int i = 0; i < n; i++) {
        if (i == fault_at) fault();
        item(0);
    }
    const uint32_t rounds = 3 + r_.below(6);
    emit("r0=rD");
    emit("r1=1");
    emit("r0=r0+r1");
    emit("rD=r0");
    emit("r1=" + hex(rounds));
    emit("r0=r0-r1");
    emit("bz @end");
    emit("r0=0");
    emit("bz @loop");
    lines_.push_back(":end");
    for (const char *reg : {"r2", "r3", "r4", "r9", "rF"}) {
        emit(std::string("r0=") + reg);
        emit("printhex");
    }
    if (r_.chance(50)) {
        emit("r0=" + hex(r_.below(100)));
        emit("exit");
    } else {
        emit("ret");
    }
    for (const std::string &l : lines_) t += l + "\n";
    for (const std::string &l : sub_lines_) t += l + "\n";
    t += " align 4\n:pointer\n dw @data\n:data\n";
    for (int i = 0; i < data_words; i++) t += " dw " + hex(r_.next()) + "\n";
    t += " dw 0\n:buf\n res 40\n";
    return t;
}

bool write_file(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string input_text(rng &r) {
    static const char *const words[] = {"DUP", "12", "ab", "-7", "0x1F", "zz", "UNDEFINED", "x"};
    std::string t;
    const int n = (int)r.below(40);
    for (int i = 0; i < n; i++) t += std::string(words[r.below(8)]) + (r.chance(20) ? "\n" : " ");
    return t;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: random_programs DIR COUNT START\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    rng r(std::strtoull(argv[3], nullptr, 10));
    for (int i = 0; i < count; i++) {
        program p(r, i);
        const std::string base = dir + "/p" + std::to_string(i);
        if (!write_file(base + ".qel", p.text()) || !write_file(base + ".in", input_text(r))) {
            std::fprintf(stderr, "random_programs: cannot write %s\n", base.c_str());
            return 1;
        }
    }
    return 0;
}
