#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asmdos.h"
#include "memory.h"

namespace {

// Room for what the second pass may add to the first pass's count: a
// reservation whose size is a label reference counts 4 bytes at first.
constexpr uint32_t slack = 0x10000;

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

// The labels a listing names addresses by: those of the source, not the
// address labels that a listing gives each of its lines (names that are
// hexadecimal numbers), which stand for addresses of another base once the
// listing is assembled elsewhere.
std::vector<arm_label> sourcelabels() {
    std::vector<arm_label> shown;
    for (int i = 0; i < asmdos::nl && i < max_arm_labels; ++i)
        if (!hexadecimalname(labels[i])) shown.push_back(labels[i]);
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
void writelisting(uint32_t base, uint32_t end, std::vector<arm_label> &shown) {
    std::vector<uint32_t> starts{base};
    for (const arm_label &l : shown)
        if (l.adr > base && l.adr < end && (l.adr - base) % 4 == 0) starts.push_back(l.adr);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    starts.push_back(end);
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        asmdos::dumpcode(stdout, namesat(shown, starts[i]).c_str(), static_cast<int>(starts[i]),
                         static_cast<int>(starts[i + 1]));
}

}  // namespace

bool parsehex(const char *text, unsigned &value) {
    size_t length = std::strlen(text);
    if (length == 0 || length > 8 || std::strspn(text, "0123456789abcdefABCDEF") != length) return false;
    value = static_cast<unsigned>(std::strtoul(text, nullptr, 16));
    return true;
}

int listcommand(const char *filename, const char *address, bool annotated) {
    unsigned base;
    if (!parsehex(address, base)) return fail("not a hexadecimal address", address);
    long long bytes = measure(filename);
    if (bytes < 0) return fail("cannot open", filename);
    if (bytes > 0x7FFFFFFF - slack) return fail("too large to assemble", filename);
    codearea area;
    if (!mapat(base, static_cast<uint32_t>(bytes) + slack, area)) return fail("no memory at", address);
    int end = asmdos::loadasm1(reinterpret_cast<asmdos::instr *>(static_cast<uintptr_t>(base)), filename);
    if (end == 0) return fail("cannot open", filename);
    std::vector<arm_label> shown = sourcelabels();
    int savednl = asmdos::nl;
    asmdos::nl = static_cast<int>(shown.size());
    asmdos::tabadr = shown.data();
    asmdos::dasm = annotated ? 0 : 1;
    if (annotated)
        asmdos::dumpcode(stdout, "", static_cast<int>(base), end);
    else
        writelisting(base, static_cast<uint32_t>(end), shown);
    asmdos::nl = savednl;
    asmdos::tabadr = nullptr;
    return 0;
}

int runcommand(const char *path, const char *address) {
    unsigned base = 0;
    if (address && !parsehex(address, base)) return fail("not a hexadecimal address", address);
    std::string name = path;
    const std::string suffix = ".asm.txt";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        std::string directory = slash == 0 ? "/" : name.substr(0, slash);
        if (chdir(directory.c_str()) != 0) return fail("cannot enter", directory.c_str());
        name.erase(0, slash + 1);
    }
    if (name.empty() || name.size() >= asmdos::namesize) return fail("name must have 1 to 11 characters", name.c_str());
    std::snprintf(asmdos::exenamea, sizeof asmdos::exenamea, "%s", name.c_str());
    std::string filename = name + suffix;
    long long bytes = measure(filename.c_str());
    if (bytes < 0) return fail("cannot open", filename.c_str());
    if (bytes > 0x7FFFFFFF - slack) return fail("too large to assemble", filename.c_str());
    codearea area;
    uint32_t size = static_cast<uint32_t>(bytes) + slack;
    if (address ? !mapat(base, size, area) : !mapanywhere(size, area))
        return fail(address ? "no memory at" : "no memory for", address ? address : filename.c_str());
    asmdos::code = reinterpret_cast<asmdos::instr *>(static_cast<uintptr_t>(area.base));
    std::fflush(stdout);
    FILE *log = fdopen(dup(fileno(stdout)), "w");
    if (!log) return fail("cannot write the log to", "stdout");
    return asmdos::loadasm(log) == 0 ? 0 : 1;
}

int discommand(const char *address, int count, char **words) {
    unsigned at;
    if (!parsehex(address, at)) return fail("not a hexadecimal address", address);
    for (int i = 0; i < count; ++i) {
        unsigned x;
        if (!parsehex(words[i], x)) return fail("not a hexadecimal word", words[i]);
        char text[asmdos::maxline];
        asmdos::printasm(text, x, static_cast<int>(at));
        std::printf("%X: %s \t %% %X\n", at, text, x);
        at += 4;
    }
    return 0;
}
