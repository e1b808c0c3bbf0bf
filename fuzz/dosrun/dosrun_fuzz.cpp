// Fuzz target: dosrun's loader and a bounded run of the loaded program, in
// process, with empty standard input and the output dropped. The program's
// folder is an empty temporary directory, so that it finds no file to open
// (DOS function 3Dh opens existing files only) and writes none; the process
// stays where it was started, where libFuzzer writes what it finds.
// One emulator serves every input, reset before each run (making one costs
// far more than a run).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "console.h"
#include "program.h"

namespace {

// Enough for the corpus programs to end by themselves (files.exe, the
// longest, ends after 3 148 instructions); loops stop at the bound. Most
// fuzzed programs loop until the bound, so it sets the rate: at 5 000 the
// target runs three times as many inputs a second as at 20 000, and reaches
// more code in the same time.
constexpr uint64_t kMaxSteps = 5000;

class SilentConsole : public dos::Console {
public:
    int readByte() override { return -1; }
    size_t read(uint8_t *, size_t) override { return 0; }
    void write(const uint8_t *, size_t) override {}
    void writeError(const uint8_t *, size_t) override {}
};

char empty_directory[] = "/tmp/dosrun_fuzz.XXXXXX";

void removeEmptyDirectory() { rmdir(empty_directory); }

// Made once, removed when the process ends.
const std::string &emptyDirectory() {
    static const std::string directory = [] {
        if (mkdtemp(empty_directory) == nullptr) std::abort();
        std::atexit(removeEmptyDirectory);
        return std::string(empty_directory);
    }();
    return directory;
}

}  // namespace

// The emulator keeps what it allocates (its translations, its page tables)
// from one input to the next, which libFuzzer's leak check after each input
// would take for a leak and answer with a scan of the whole heap every time.
// Leaks are checked once, at the end of the process; a -detect_leaks given
// on the command line wins.
// The emulator library itself loses a 512-byte map of the code in a page,
// which it makes when a program writes again and again to a page that it
// translated code from: a program that runs the load module of
// crashes/unicorn_code_bitmap_leak.exe on the library alone, with no code of
// dosrun's, leaks it too. Only that allocation is exempt from the check.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:tb_invalidate_phys_page_fast_x86_64\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static std::vector<char *> args(*argv, *argv + *argc);
    static char no_leak_check[] = "-detect_leaks=0";
    for (char *arg : args)
        if (std::strncmp(arg, "-detect_leaks=", 14) == 0) return 0;
    args.insert(args.begin() + 1, no_leak_check);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static dosrun::Cpu cpu;  // one emulator for every input
    if (!cpu.ready()) std::abort();
    std::vector<uint8_t> file(data, data + size);
    SilentConsole console;
    dosrun::runExecutable(cpu, file, "FUZZ.EXE", kMaxSteps, console, nullptr, emptyDirectory());
    return 0;
}
