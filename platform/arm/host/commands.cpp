#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codearea.h"
#include "same_file.h"

using asmdos::arm_label;

namespace {

// Where the module writes the log of list and dump, in the current directory.
const char logname[] = "outasm.txt";

int fail(const char *message, const char *detail) {
    std::fprintf(stderr, "asmdos: %s <%s>\n", message, detail);
    return 1;
}

bool hexadecimalname(const arm_label &l) {
    size_t length = strnlen(l.name, sizeof l.name);
    for (size_t i = 0; i < length; ++i)
        if (!asmdos::isd(l.name[i])) return false;
    return length > 0;
}

// An output that is the source would destroy it: the log is created empty
// before the source is read, and standard output appended to the source
// would be read back by the second pass. Refused before anything is written.
int overwrites(const char *output, const char *input) {
    std::fprintf(stderr, "asmdos: %s would overwrite the input <%s>\n", output, input);
    return 2;
}

int outputonsource(const char *source, bool writeslog) {
    if (writeslog && same_file(logname, source)) return overwrites("the log <outasm.txt>", source);
    if (same_file_descriptor(STDOUT_FILENO, source)) return overwrites("standard output", source);
    return 0;
}

// The labels a listing names addresses by: those of the source, not the
// address labels that a listing gives each of its lines (names that are
// hexadecimal numbers), which stand for addresses of another base once the
// listing is assembled elsewhere.
std::vector<arm_label> sourcelabels(const asmdos::assembler &a) {
    std::vector<arm_label> shown;
    for (int i = 0; i < a.nl && i < asmdos::max_arm_labels; ++i)
        if (!hexadecimalname(a.labels[i])) shown.push_back(a.labels[i]);
    return shown;
}

// The names standing at `at`, joined by "," to head the area that starts there.
std::string namesat(const std::vector<arm_label> &shown, uint32_t at) {
    std::string names;
    for (const arm_label &l : shown) {
        if (l.adr != at) continue;
        if (!names.empty()) names += ',';
        names.append(l.name, strnlen(l.name, sizeof l.name));
    }
    return names;
}

// A listing in areas that begin at the source's labels, so that the listing
// defines every name it uses and assembles again on its own.
void writelisting(asmdos::assembler &a, uint32_t base, uint32_t end,
                  const std::vector<arm_label> &shown) {
    std::vector<uint32_t> starts{base};
    for (const arm_label &l : shown)
        if (l.adr > base && l.adr < end && (l.adr - base) % 4 == 0) starts.push_back(l.adr);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    starts.push_back(end);
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        a.dumpcode(stdout, namesat(shown, starts[i]).c_str(), static_cast<int>(starts[i]),
                   static_cast<int>(starts[i + 1]));
}

// Memory for what the second pass of `filename` stores from `base`: the
// passes are measured first on an assembler of their own, so that a
// reservation sized by a label is counted at its real size.
enum class mapped { done, cannotopen, toolarge, nomemory };

mapped measured(const char *filename, uint32_t base, uint32_t &size) {
    asmdos::assembler probe;
    long long bytes = probe.measure(filename, base);
    if (bytes < 0) return mapped::cannotopen;
    if (static_cast<unsigned long long>(bytes) > 0xFFFFFFFFull - base) return mapped::toolarge;
    size = static_cast<uint32_t>(bytes);
    return mapped::done;
}

mapped memoryat(const char *filename, uint32_t base, codearea &area) {
    uint32_t size = 0;
    mapped m = measured(filename, base, size);
    if (m != mapped::done) return m;
    return mapat(base, size, area) ? mapped::done : mapped::nomemory;
}

// Without an address the memory lands where the system puts it; it is sized
// from a measure at address 0, and a line whose size depends on where the
// memory landed (a reservation sized by a label) may still leave it, which
// stops the assembly with an error naming the line.
mapped memoryanywhere(const char *filename, codearea &area) {
    uint32_t size = 0;
    mapped m = measured(filename, 0, size);
    if (m != mapped::done) return m;
    return mapanywhere(size, area) ? mapped::done : mapped::nomemory;
}

mapped memoryfor(asmdos::assembler &a, const char *filename, const unsigned *base, codearea &area) {
    mapped m = base ? memoryat(filename, *base, area) : memoryanywhere(filename, area);
    if (m == mapped::done)
        a.usememory(reinterpret_cast<void *>(static_cast<uintptr_t>(area.base)), area.size);
    return m;
}

int mapfailure(mapped m, const char *filename, const char *address) {
    switch (m) {
        case mapped::cannotopen: return fail("cannot open", filename);
        case mapped::toolarge:
            return fail("too large to assemble at", address ? address : "any address");
        case mapped::nomemory:
            return fail(address ? "no memory at" : "no memory for", address ? address : filename);
        case mapped::done: break;
    }
    return 0;
}

// What an assembly that stopped reports; the module has named the line that
// left the memory on standard error.
int assemblyfailure(const asmdos::assembler &a, const char *filename) {
    switch (a.status) {
        case asmdos::outcome::cannotopen: return fail("cannot open", filename);
        case asmdos::outcome::nolog: return fail("cannot write the log", logname);
        case asmdos::outcome::leftmemory: return 1;
        case asmdos::outcome::done: break;
    }
    return 0;
}

}  // namespace

bool parsehex(const char *text, unsigned &value) {
    size_t length = std::strlen(text);
    if (length == 0 || length > 8 || std::strspn(text, "0123456789abcdefABCDEF") != length)
        return false;
    value = static_cast<unsigned>(std::strtoul(text, nullptr, 16));
    return true;
}

int listcommand(asmdos::assembler &a, const char *filename, const char *address, bool annotated) {
    unsigned base;
    if (!parsehex(address, base)) return fail("not a hexadecimal address", address);
    if (int clash = outputonsource(filename, true)) return clash;
    codearea area;
    mapped m = memoryfor(a, filename, &base, area);
    if (m != mapped::done) return mapfailure(m, filename, address);
    int end = a.loadasm1(reinterpret_cast<asmdos::instr *>(static_cast<uintptr_t>(base)), filename);
    if (a.status != asmdos::outcome::done) return assemblyfailure(a, filename);
    std::vector<arm_label> shown = sourcelabels(a);
    a.nl = static_cast<int>(shown.size());
    a.tabadr = shown.data();
    a.dasm = annotated ? 0 : 1;
    if (annotated)
        a.dumpcode(stdout, "", static_cast<int>(base), end);
    else
        writelisting(a, base, static_cast<uint32_t>(end), shown);
    a.tabadr = nullptr;
    return 0;
}

int runcommand(asmdos::assembler &a, const char *path, const char *address) {
    unsigned base = 0;
    if (address && !parsehex(address, base)) return fail("not a hexadecimal address", address);
    if (base % 4 != 0) return fail("code must start at a multiple of 4, not at", address);
    std::string name = path;
    const std::string suffix = ".asm.txt";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        std::string directory = slash == 0 ? "/" : name.substr(0, slash);
        if (chdir(directory.c_str()) != 0) return fail("cannot enter", directory.c_str());
        name.erase(0, slash + 1);
    }
    if (name.empty() || name.size() >= asmdos::namesize)
        return fail("name must have 1 to 11 characters", name.c_str());
    std::snprintf(a.exenamea, sizeof a.exenamea, "%s", name.c_str());
    std::string filename = name + suffix;
    if (int clash = outputonsource(filename.c_str(), false)) return clash;
    codearea area;
    mapped m = memoryfor(a, filename.c_str(), address ? &base : nullptr, area);
    if (m != mapped::done) return mapfailure(m, filename.c_str(), address);
    a.code = reinterpret_cast<asmdos::instr *>(static_cast<uintptr_t>(area.base));
    std::fflush(stdout);
    FILE *log = fdopen(dup(fileno(stdout)), "w");
    if (!log) return fail("cannot write the log to", "standard output");
    int closed = a.loadasm(log);
    if (a.status != asmdos::outcome::done) return assemblyfailure(a, filename.c_str());
    return closed == 0 ? 0 : fail("cannot write the log to", "standard output");
}

int discommand(const asmdos::assembler &a, const char *address, int count, char **words) {
    unsigned at;
    if (!parsehex(address, at)) return fail("not a hexadecimal address", address);
    for (int i = 0; i < count; ++i) {
        unsigned x;
        if (!parsehex(words[i], x)) return fail("not a hexadecimal word", words[i]);
        char text[asmdos::maxline];
        a.printasm(text, x, static_cast<int>(at));
        std::printf("%X: %s \t %% %X\n", at, text, x);
        at += 4;
    }
    return 0;
}
