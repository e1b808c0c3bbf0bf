// Code words laid into code memory and run by the interpreter, bounded.
//
// The input is the words themselves, little-endian, from the first word of
// code memory on (at most a code memory full; bytes past the last whole word
// are dropped); the program's input is the same bytes again, and only they
// (no "qelin.txt" is looked for, as with an input an embedding host sets).
// The run starts as qel's does after assembling, ends after run_steps
// instructions at the latest, and its output is dropped (formatted all the
// same). Its files lie in a private folder, emptied before every run. One
// machine serves every input, as a host that keeps its machine would use it.
//
// The run is made twice: with the interpreter's decode cache, and in the
// tracer's mode, which decodes every instruction afresh. Both must end with
// the same status, registers and return stack depth; a difference is an
// instruction the cache kept after its word was rewritten.
//
// The inputs in corpus/ are the code memory of programs of examples/,
// sample/, bench/ and kernel/ and of sources from the tests, as qel assembles
// them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../vm_workdir.h"
#include "core/machine.h"

namespace {

constexpr uint64_t run_steps = 1000;

struct outcome {
    int status;
    any reg[nregs];
    int sp;
    bool operator!=(const outcome &o) const {
        return status != o.status || sp != o.sp || std::memcmp(reg, o.reg, sizeof reg) != 0;
    }
};

outcome run(machine &vm, const uint8_t *data, size_t size, char mode) {
    static FILE *null_out = std::fopen("/dev/null", "w");
    vm_workdir::empty();
    vm.reset();
    vm.out = null_out;
    vm.diag = nullptr;
    FILE *input = size ? fmemopen((void *)data, size, "r") : std::fopen("/dev/null", "r");
    if (!input) std::abort();
    vm.set_console(input);
    vm.init();
    const size_t n = std::min(size / 4, (size_t)cod_words - 1);
    std::memcpy(vm.vm_ptr(cod_base, 4 * (uint32_t)n, "write"), data, 4 * n);
    vm.gcp = cod_base + 4 * (uint32_t)n;
    outcome o;
    try {
        vm.mode = mode;
        vm.interp_debug(mode);
        o.status = vm.run_status;
    } catch (const halt &h) {
        o.status = h.status;
    }
    std::memcpy(o.reg, vm.reg, sizeof o.reg);
    o.sp = vm.sp;
    std::fclose(input);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static machine vm;
    std::strcpy(vm.file_dir, vm_workdir::path());
    vm.use_qelin_file = false;  // the input is the run's whole input
    vm.step_limit = run_steps;
    const outcome cached = run(vm, data, size, 'r');
    const outcome traced = run(vm, data, size, 't');
    if (cached != traced) std::abort();
    return 0;
}
