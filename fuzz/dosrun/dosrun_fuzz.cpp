// Fuzz target: dosrun's loader and a bounded run of the loaded program, in
// process, with empty standard input and the output dropped. The run takes
// place in an empty temporary directory, so that the program finds no file to
// open (DOS function 3Dh opens existing files only) and writes none.
// One emulator serves every input, reset before each run (making one costs
// far more than a run).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "console.h"
#include "program.h"

namespace {

// Enough for the corpus programs to end by themselves; loops stop at the bound.
constexpr uint64_t kMaxSteps = 20000;

class SilentConsole : public dos::Console {
public:
    int readByte() override { return -1; }
    size_t read(uint8_t *, size_t) override { return 0; }
    void write(const uint8_t *, size_t) override {}
    void writeError(const uint8_t *, size_t) override {}
};

// Made once; the fuzzer's own paths stay relative to where it was started,
// so the run goes there and back.
const char *emptyDirectory() {
    static char directory[] = "/tmp/dosrun_fuzz.XXXXXX";
    static const bool made = mkdtemp(directory) != nullptr;
    if (!made) std::abort();
    return directory;
}

}  // namespace

// The emulator keeps what it allocates (its translations, its page tables)
// from one input to the next, which libFuzzer's leak check after each input
// would take for a leak and answer with a scan of the whole heap every time.
// Leaks are checked once, at the end of the process; a -detect_leaks given
// on the command line wins.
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
    int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (here < 0 || chdir(emptyDirectory()) != 0) std::abort();
    dosrun::runExecutable(cpu, file, "FUZZ.EXE", kMaxSteps, console);
    if (fchdir(here) != 0) std::abort();
    close(here);
    return 0;
}
