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
// too, to /dev/null.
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
#include <memory>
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

FILE *null_stream() {
    static FILE *f = std::fopen("/dev/null", "w");
    if (!f) std::abort();
    return f;
}

// An assembler as a host sets it up, on memory m; its trace goes to
// /dev/null when it has one.
std::unique_ptr<asmdos::assembler> new_assembler(memory &m, bool traced) {
    auto a = std::make_unique<asmdos::assembler>();
    a->ftrace = traced ? null_stream() : nullptr;
    a->usememory(m.bytes, memory_size, origin);
    return a;
}

asmdos::instr *start_of(memory &m) { return reinterpret_cast<asmdos::instr *>(m.bytes); }

// The listing of the words from origin up to end, in the listing form.
std::string listing_of(asmdos::assembler &a, uint32_t end) {
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    if (!f) std::abort();
    a.tabadr = nullptr;
    a.dasm = 1;
    a.dumpcode(f, "", (int)origin, (int)end);
    std::fclose(f);
    std::string listing(text, size);
    std::free(text);
    return listing;
}

// Lists the words of m up to end and assembles the listing again: the
// memory must come back word for word.
void lists_back(asmdos::assembler &a, const memory &m, uint32_t end) {
    const std::string listing = listing_of(a, end);
    a.dasm = 0;
    a.dumpcode(null_stream(), "", (int)origin, (int)end);
    auto again_memory = std::make_unique<memory>();
    auto again = new_assembler(*again_memory, false);
    const int again_end = again->asmem(start_of(*again_memory), listing.c_str());
    if (again->status != asmdos::outcome::done || (uint32_t)again_end != end) std::abort();
    if (std::memcmp(again_memory->bytes, m.bytes, end - origin) != 0) {
        for (uint32_t off = 0; off < end - origin; off += 4)
            if (std::memcmp(again_memory->bytes + off, m.bytes + off, 4) != 0) {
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
    asmdos::assembler a;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        a.codeasm(text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

void source_text(const std::string &text) {
    lines_alone(text);
    auto m = std::make_unique<memory>();
    auto a = new_assembler(*m, true);
    const int end = a->asmem(start_of(*m), text.c_str());
    if (a->status != asmdos::outcome::done) return;  // a line left the memory
    if ((uint32_t)end < origin || (uint32_t)end > origin + memory_size) std::abort();
    lists_back(*a, *m, (uint32_t)end);
}

void words(const uint8_t *data, size_t size) {
    const size_t n = std::min(size / 4, max_words);
    if (n == 0) return;
    auto m = std::make_unique<memory>();
    std::memcpy(m->bytes, data, 4 * n);
    auto a = new_assembler(*m, false);
    lists_back(*a, *m, origin + 4 * (uint32_t)n);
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
