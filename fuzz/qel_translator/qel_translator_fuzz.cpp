// The translator against the interpreter: one program, run with a step
// limit once translated and once interpreted, must end with the same
// status, output, registers, return stack and VM memory.
//
// The input: two bytes (little-endian) give the step limit, 1 to 8192; the
// third chooses the program. Even: the rest are code words (little-endian,
// from the first word of code memory on, at most a code memory full), and
// the same bytes are the program's input. Odd: the rest is a VM source text
// up to the first NUL byte, assembled as the command line does, and what
// follows the NUL is the program's input.
//
// One machine serves every input. Its files are kept in a private folder,
// emptied before each run. The output of a run goes to a string kept from
// run to run.
//
// The inputs in corpus/ are those of qel_words (code words) and qel_source
// (sources), each behind a step limit of 4000 and its kind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../vm_workdir.h"
#include "core/machine.h"

namespace {

// How a run ended. The two kept by the target serve every input, so that
// the room for the output and the memory is made once.
struct outcome {
    int status = 0;
    std::string out;
    any reg[nregs];
    host_int sp = 0;
    codeptr stack[stack_size];
    std::vector<unsigned char> memory = std::vector<unsigned char>(arena_size);
    bool operator!=(const outcome &o) const {
        return status != o.status || out != o.out || sp != o.sp ||
               std::memcmp(reg, o.reg, sizeof reg) != 0 ||
               std::memcmp(stack, o.stack, sizeof(codeptr) * (size_t)sp) != 0 || memory != o.memory;
    }
};

// A stream that appends what is written to a string.
ssize_t append_to(void *text, const char *bytes, size_t n) {
    static_cast<std::string *>(text)->append(bytes, n);
    return (ssize_t)n;
}
FILE *stream_into(std::string &text) {
    text.clear();
    return fopencookie(&text, "w", cookie_io_functions_t{nullptr, append_to, nullptr, nullptr});
}

FILE *null_stream(const char *mode) {
    FILE *null = std::fopen("/dev/null", mode);
    if (!null) std::abort();
    return null;
}
FILE *const null_out = null_stream("w");
FILE *const null_in = null_stream("r");

// Lays the program into vm as its assembly would leave it; false when the
// source does not assemble.
bool load(machine &vm, bool words, const std::string &payload) {
    vm.reset();
    vm.out = null_out;
    vm.diag = nullptr;
    vm.use_qelin_file = false;
    vm.set_console(null_in);
    try {
        vm.init();
        if (words) {
            const size_t n = std::min(payload.size() / 4, (size_t)cod_words - 1);
            std::memcpy(vm.vm_ptr(cod_base, 4 * (uint32_t)n, "write"), payload.data(), 4 * n);
            vm.gcp = cod_base + 4 * (uint32_t)n;
            vm.keep_program();
        } else {
            vm.assemble_program("fuzz.qel", payload.c_str(), assembly_outputs{});
        }
    } catch (const halt &) {
        return false;
    }
    return vm.program_kept;
}

void run(machine &vm, bool translate, const std::string &input, outcome &o) {
    vm_workdir::empty();
    o.status = 0;
    FILE *out = stream_into(o.out);
    FILE *in = input.empty() ? nullptr : fmemopen((void *)input.data(), input.size(), "r");
    if (!out || (!in && !input.empty())) std::abort();
    vm.set_console(in ? in : null_in);
    vm.out = out;
    vm.use_translator = translate;
    try {
        vm.restore_program();
        vm.mode = 'r';
        vm.interp();
        vm.finish(vm.run_status);
    } catch (const halt &h) {
        o.status = h.status;
    }
    vm.out = null_out;
    vm.set_console(null_in);
    if (in) std::fclose(in);
    std::fclose(out);
    std::memcpy(o.reg, vm.reg, sizeof o.reg);
    o.sp = vm.sp;
    std::memcpy(o.stack, vm.stack, sizeof o.stack);
    std::memcpy(o.memory.data(), vm.arena, arena_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    static machine vm;
    std::strcpy(vm.file_dir, vm_workdir::path());
    vm.step_limit = 1 + (data[0] | data[1] << 8) % 8192;
    const bool words = data[2] % 2 == 0;
    const std::string rest(reinterpret_cast<const char *>(data) + 3, size - 3);
    const size_t nul = words ? std::string::npos : rest.find('\0');
    const std::string payload = rest.substr(0, nul);
    const std::string input = words ? rest : nul == std::string::npos ? "" : rest.substr(nul + 1);
    if (!load(vm, words, payload)) return 0;
    static outcome translated, interpreted;
    run(vm, true, input, translated);
    run(vm, false, input, interpreted);
    if (translated != interpreted) std::abort();
    vm_workdir::empty();
    return 0;
}
