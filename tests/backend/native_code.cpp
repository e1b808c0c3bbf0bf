/*
 * Runs the compiler over a source one line at a time, cuts each text stream at the file offset
 * reached after each line, and recovers the machine code of each line from external assemblers.
 * The slices from assemble_by_lines go through marked_text, which puts numbered labels between
 * them; gnu_code and nasm_code assemble that text, read the label addresses with nm and use them
 * to share out objdump's listing. The compile passes work on the global vm, whose stream pointers
 * must be set before pass_over starts. Intermediate files have fixed names in the caller's
 * directory, so each call there overwrites those of the one before.
 */
#include "native_code.h"
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "backend_fixture.h"

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spill(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One pass over the lines, as the compile driver makes it.
codeptr pass_over(const std::vector<std::string> &lines, std::vector<long> *cuts[4]) {
    vm.assembly.code_block_open = false;
    codeptr p = cod_base;
    // Copied once, in the order of stream_index: a stream opened or closed during the pass would
    // go unnoticed.
    FILE *const streams[4] = {vm.assembly.f_tasm, vm.assembly.f_asmi, vm.assembly.f_asml,
                              vm.assembly.f_x86};
    for (const std::string &l : lines) {
        p = vm.compile_string(p, l.c_str());
        for (int s = 0; s < 4; s++) {
            if (!streams[s]) continue;
            std::fflush(streams[s]);
            cuts[s]->push_back(std::ftell(streams[s]));
        }
    }
    return p;
}

// Addresses of the markers "<prefix>qm<i>" in an object file, by line.
bool marker_addresses(const std::string &object, const std::string &prefix, size_t n,
                      std::vector<unsigned long> &at) {
    std::string nm;
    if (run_command("nm " + object, nm) != 0) return false;
    // n lines have n + 1 markers, the last one ending the last line; ~0ul stands for a marker not
    // yet seen.
    at.assign(n + 1, ~0ul);
    std::istringstream in(nm);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long a;
        char type, name[200];
        // Undefined symbols have no address column in nm's output, so they fail the scan here.
        if (std::sscanf(line.c_str(), "%lx %c %199s", &a, &type, name) != 3) continue;
        std::string s = name;
        if (s.compare(0, prefix.size() + 2, prefix + "qm") != 0) continue;
        size_t i = std::strtoul(s.c_str() + prefix.size() + 2, nullptr, 10);
        if (i <= n) at[i] = a;
    }
    for (unsigned long a : at)
        if (a == ~0ul) return false;
    return true;
}

// "jl     23 <qm6>" becomes "jl +7" for a line starting at 1c.
std::string normalised(const std::string &insn, unsigned long line_start) {
    std::istringstream in(insn);
    std::string op, rest;
    in >> op;
    std::getline(in, rest);
    std::istringstream words(rest);
    std::string joined, w;
    while (words >> w) joined += (joined.empty() ? "" : " ") + w;
    const bool jump =
        op[0] == 'j' || op.compare(0, 4, "call") == 0 || op.compare(0, 4, "loop") == 0;
    // An operand starting with * or % is an indirect target, with no fixed address to make
    // relative.
    if (jump && !joined.empty() && joined[0] != '*' && joined[0] != '%') {
        // objdump prints the target as bare hex, and strtoul stops at the space before the symbol.
        // A backward jump gives a negative distance: target 17 from line start 1c becomes "+-5".
        unsigned long target = std::strtoul(joined.c_str(), nullptr, 16);
        joined = "+" + std::to_string((long)(target - line_start));
    }
    return joined.empty() ? op : op + " " + joined;
}

// Disassembles the object and hands each instruction to the line whose
// markers enclose it.
bool disassemble(const std::string &object, const std::vector<unsigned long> &at, line_code &code,
                 std::string &error) {
    std::string dump;
    // Without -z objdump skips runs of zero bytes; without -M i8086 it would decode the elf32
    // object as 32-bit code.
    if (run_command("objdump -d -z -M i8086 --no-show-raw-insn " + object, dump) != 0) {
        error = dump;
        return false;
    }
    code.assign(at.size() - 1, {});
    std::istringstream in(dump);
    std::string line;
    // Moves forward only, relying on rising addresses. A line whose two markers are equal, such as
    // a lone label, is passed over and keeps an empty list.
    size_t i = 0;
    while (std::getline(in, line)) {
        unsigned long a;
        int used = 0;
        // sscanf returns 1 even when the colon is absent, as in "00000000 <qm0>:"; used then stays
        // 0, which rejects such symbol headings.
        if (std::sscanf(line.c_str(), " %lx:%n", &a, &used) != 1 || used == 0) continue;
        if (line.find('\t') == std::string::npos) continue;
        while (i < code.size() && a >= at[i + 1]) i++;
        // Code from the last marker on belongs to the closing text; code before the first, skipped
        // below, to the opening text.
        if (i == code.size()) break;
        if (a < at[i]) continue;
        code[i].push_back(normalised(line.substr(line.find('\t') + 1), at[i]));
    }
    return true;
}

}  // namespace

// Returns -1 when the pipe can't be opened or the shell didn't exit normally.
int run_command(const std::string &command, std::string &output) {
    output.clear();
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

line_streams assemble_by_lines(const std::string &source) {
    line_streams s;
    std::istringstream in(slurp(source));
    for (std::string l; std::getline(in, l);) s.lines.push_back(l + "\n");

    reset_machine();
    std::vector<long> cuts[4];
    std::vector<long> *cut_ptrs[4] = {&cuts[0], &cuts[1], &cuts[2], &cuts[3]};
    pass_over(s.lines, cut_ptrs);
    // Only these values and code_block_open are reset between the passes; whatever else the first
    // pass left in vm carries over into the second.
    vm.store32(chain_head_addr, 0);
    vm.assembly.gnw = 0;

    const char *const heads[4] = {tasm_prologue_text, intel_prologue_text, att_prologue_text,
                                  bytes_prologue_text};
    const char *const tails[4] = {"main endp\nend start\n", "", "\n", ""};
    char names[4][32];
    FILE **streams[4] = {&vm.assembly.f_tasm, &vm.assembly.f_asmi, &vm.assembly.f_asml,
                         &vm.assembly.f_x86};
    for (int k = 0; k < 4; k++) {
        // The process id keeps test programs running side by side from sharing files.
        std::snprintf(names[k], sizeof names[k], "/tmp/qel-lines-%d.%d", (int)getpid(), k);
        *streams[k] = std::fopen(names[k], "w+");
        std::fputs(heads[k], *streams[k]);
        std::fflush(*streams[k]);
        // The first cut is the length of the opening text, so n lines end up with n + 1 cuts.
        cuts[k].assign(1, std::ftell(*streams[k]));
    }
    pass_over(s.lines, cut_ptrs);
    for (int k = 0; k < 4; k++) {
        // Closing writes out what is still buffered, so it must come before the file is read back.
        std::fclose(*streams[k]);
        *streams[k] = nullptr;
        std::string all = slurp(names[k]);
        std::remove(names[k]);
        s.head[k] = heads[k];
        s.tail[k] = tails[k];
        for (size_t i = 0; i + 1 < cuts[k].size(); i++)
            s.text[k].push_back(all.substr(cuts[k][i], cuts[k][i + 1] - cuts[k][i]));
    }
    return s;
}

std::string marked_text(const line_streams &s, int stream) {
    std::string t = s.head[stream];
    for (size_t i = 0; i < s.text[stream].size(); i++)
        t += "qm" + std::to_string(i) + ":\n" + s.text[stream][i];
    return t + "qm" + std::to_string(s.text[stream].size()) + ":\n" + s.tail[stream];
}

bool gnu_code(const std::string &text, size_t nlines, const std::string &dir, line_code &code,
              std::string &error) {
    spill(dir + "/gnu.s", " .code16\n" + text);
    // as still exits with 0 after a mere warning, so any output at all counts as a refusal.
    if (run_command("as --32 -o " + dir + "/gnu.o " + dir + "/gnu.s", error) != 0 || !error.empty())
        return false;
    std::vector<unsigned long> at;
    if (!marker_addresses(dir + "/gnu.o", "", nlines, at)) {
        error = "markers missing in the GNU object";
        return false;
    }
    return disassemble(dir + "/gnu.o", at, code, error);
}

bool nasm_code(const std::string &tasm, size_t nlines, const std::string &dir, line_code &code,
               std::string &error) {
    spill(dir + "/prog.asm", tasm);
    if (run_command(std::string(DOSBUILD) + " -o " + dir + "/prog.exe --nasm " + dir +
                        "/prog.nasm " + dir + "/prog.asm " + RTLIB_SOURCE,
                    error) != 0)
        return false;
    // An ELF object lets nm and objdump read nasm's result just as they read the GNU one.
    if (run_command("nasm -f elf32 -o " + dir + "/nasm.o " + dir + "/prog.nasm", error) != 0)
        return false;
    std::vector<unsigned long> at;
    // dosbuild names the labels of its first module m1_<label>.
    if (!marker_addresses(dir + "/nasm.o", "m1_", nlines, at)) {
        error = "markers missing in the NASM object";
        return false;
    }
    return disassemble(dir + "/nasm.o", at, code, error);
}
