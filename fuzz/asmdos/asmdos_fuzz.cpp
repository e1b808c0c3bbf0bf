// asmdos source lines and words through the assembler (asmem, asmbl), the
// disassembler (printasm, dumpcode) and back.
//
// The input is taken twice:
//   - as a source text (up to its first NUL byte), each line alone through
//     codeasm, and the whole assembled with asmem into a memory of its own;
//   - as words (little-endian; bytes past the last whole word are dropped):
//     the bytes after the NUL, or the whole input when it holds none, laid
//     into another memory as they are.
// Each memory, as far as it was filled, is then listed with dumpcode and the
// listing is assembled again with asmem, by a new assembler into a new
// memory at the same address: it must give the same words, for a listing
// line assembles back into the word it was written from (a word whose text
// has no form takes the word after its "%"). The annotated dump is written
// too, to a stream that keeps nothing.
//
// The listings name no labels (the table of the dump is empty): a label name
// of the source in a listing means that label only where that source's
// labels are known, and the listing's own labels, its addresses, are entered
// by the second assembly.
//
// The inputs in corpus/ are the examples of asmdos/README.md and the ARM host
// tool's test sources, and the words of a few of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asmdos.h"

namespace {

constexpr uint32_t origin = 0x10000;  // machine address of every memory
constexpr uint32_t memory_size =
    0x200;  // bytes: 128 words, a listing within the 256 labels of a run
constexpr size_t max_words = memory_size / 4;

struct memory {
    unsigned char bytes[memory_size] = {};
};

// A stream whose text is appended to a string in memory; writing it makes no
// system call, so the traces and dumps cost only their formatting.
FILE *memory_stream(std::string *text) {
    cookie_io_functions_t io = {};
    io.write = [](void *cookie, const char *buffer, size_t size) -> ssize_t {
        if (cookie) static_cast<std::string *>(cookie)->append(buffer, size);
        return (ssize_t)size;
    };
    FILE *f = fopencookie(text, "w", io);
    if (!f) std::abort();
    return f;
}

// A stream that keeps nothing, for the traces and the annotated dumps.
FILE *null_stream() {
    static FILE *f = memory_stream(nullptr);
    return f;
}

// The objects of one input, made once and set back to their first state for
// every input: an assembler and its memory for the text, one for the words,
// and one for the assembly of a listing. A fresh assembler is a
// default-constructed one (its label table empty), as a host makes it.
struct workspace {
    memory text_memory, words_memory, again_memory;
    asmdos::assembler text, words, again, lines;
};

workspace &space() {
    static workspace *w = new workspace;
    return *w;
}

// Assembler a as a host sets it up, fresh, on memory m (cleared); its trace
// goes to the null stream when it has one.
asmdos::assembler &fresh_assembler(asmdos::assembler &a, memory &m, bool traced) {
    a = asmdos::assembler{};
    m = memory{};
    a.ftrace = traced ? null_stream() : nullptr;
    a.usememory(m.bytes, memory_size, origin);
    return a;
}

asmdos::instr *start_of(memory &m) { return reinterpret_cast<asmdos::instr *>(m.bytes); }

// The listing of the words from origin up to end, in the listing form.
const std::string &listing_of(asmdos::assembler &a, uint32_t end) {
    static std::string listing;
    static FILE *f = memory_stream(&listing);
    listing.clear();
    a.tabadr = nullptr;
    a.dasm = 1;
    a.dumpcode(f, "", (int)origin, (int)end);
    if (std::fflush(f) != 0) std::abort();
    return listing;
}

// Lists the words of m up to end and assembles the listing again: the
// memory must come back word for word.
void lists_back(asmdos::assembler &a, const memory &m, uint32_t end) {
    const std::string &listing = listing_of(a, end);
    a.dasm = 0;
    a.dumpcode(null_stream(), "", (int)origin, (int)end);
    memory &again_memory = space().again_memory;
    asmdos::assembler &again = fresh_assembler(space().again, again_memory, false);
    const int again_end = again.asmem(start_of(again_memory), listing.c_str());
    if (again.status != asmdos::outcome::done || (uint32_t)again_end != end) std::abort();
    if (std::memcmp(again_memory.bytes, m.bytes, end - origin) != 0) {
        for (uint32_t off = 0; off < end - origin; off += 4)
            if (std::memcmp(again_memory.bytes + off, m.bytes + off, 4) != 0) {
                std::fprintf(stderr, "the word at %X does not list back:\n", origin + off);
                break;
            }
        std::fprintf(stderr, "%s", listing.c_str());
        std::abort();
    }
}

// Every line alone, of any length, through codeasm (asmbl into its scratch
// area).
void lines_alone(const std::string &text) {
    asmdos::assembler &a = space().lines;
    a = asmdos::assembler{};
    static std::string line;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        line.assign(text, start, end - start);
        a.codeasm(line.c_str());
        start = end + 1;
    }
}

void source_text(const std::string &text) {
    lines_alone(text);
    memory &m = space().text_memory;
    asmdos::assembler &a = fresh_assembler(space().text, m, true);
    const int end = a.asmem(start_of(m), text.c_str());
    if (a.status != asmdos::outcome::done) return;  // a line left the memory
    if ((uint32_t)end < origin || (uint32_t)end > origin + memory_size) std::abort();
    lists_back(a, m, (uint32_t)end);
}

void words(const uint8_t *data, size_t size) {
    const size_t n = std::min(size / 4, max_words);
    if (n == 0) return;
    memory &m = space().words_memory;
    asmdos::assembler &a = fresh_assembler(space().words, m, false);
    std::memcpy(m.bytes, data, 4 * n);
    lists_back(a, m, origin + 4 * (uint32_t)n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string all(reinterpret_cast<const char *>(data), size);
    const size_t nul = all.find('\0');
    source_text(all.substr(0, nul));
    if (nul == std::string::npos)
        words(data, size);
    else
        words(data + nul + 1, size - nul - 1);
    return 0;
}
