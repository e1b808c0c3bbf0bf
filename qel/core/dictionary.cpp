// The word dictionary: one chain, headed by sva[1], through the headers that
// "defword" lays in code memory and the entries made at run time in `dic`.
#include <algorithm>
#include <cstring>
#include "core/hostint.h"
#include "core/machine.h"

vmaddr machine::chain_head() { return load32(chain_head_addr); }

namespace {

// The word at arena offset off, which lies in the arena.
uint32_t word_in(const unsigned char *arena, uint32_t off) {
    uint32_t v;
    std::memcpy(&v, arena + off, 4);
    return v;
}

}  // namespace

// True when the NUL-terminated text at a equals name, whose n characters
// count with its NUL. The text is compared a piece at a time, each piece the
// bytes that lie in the arena in one run (in the DOS build a text wraps
// within its segment): the bytes are those that reading them one by one
// would reach, and the first one outside VM memory is a fault as it would be
// then. Most names differ in their first character, which is compared first.
bool machine::name_equals(vmaddr a, const char *name, size_t n) {
    for (size_t i = 0; i < n;) {
        const vmaddr at = addr_step(a, (int32_t)i);
        const unsigned char *text = arena + vm_offset(at, 1, "read");
        const size_t piece = std::min<size_t>(vm_span(at), n - i);
        if (text[0] != (unsigned char)name[i] ||
            std::memcmp(text + 1, name + i + 1, piece - 1) != 0)
            return false;
        i += piece;
    }
    return true;
}

// An entry whose fields lie in the arena in one piece, and a name there
// with room for the n characters sought after it, are read directly: no
// access can fault, so the first byte that differs decides, as it does
// byte by byte. Any other is read field by field and byte by byte, which
// faults where a read leaves VM memory.
pword machine::findword(const char *name) {
    const size_t n = std::strlen(name) + 1;
    // A chain that VM code has bent into a loop would never end: no chain in
    // VM memory can hold more entries than the arena has words.
    uint32_t steps = arena_size / 4;
    for (pword e = chain_head(); e != 0;) {
        if (steps-- == 0) vm_fault_at("dictionary chain loops", e);
        uint32_t off, text;
        if (!vm_locate(e, word_name, off)) {
            if (name_equals(load32(addr_step(e, word_apname)), name, n)) return e;
            e = load32(addr_step(e, word_alink));
            continue;
        }
        const vmaddr apname = word_in(arena, off + word_apname);
        if (vm_locate(apname, (uint32_t)n, text)) {
            if (arena[text] == (unsigned char)name[0] &&
                std::memcmp(arena + text + 1, name + 1, n - 1) == 0)
                return e;
        } else if (name_equals(apname, name, n)) {
            return e;
        }
        e = word_in(arena, off + word_alink);
    }
    return 0;
}

pword machine::createword(const char *name) {
    uint32_t n = (uint32_t)std::strlen(name);
    vmaddr e = reader.freedic;
    uint64_t next = ((uint64_t)e + n + 25 + 3) & ~(uint64_t)3;
    if (next >= dic_end) fatal("Dictionary overflow");
    store32(e + word_alink, chain_head());
    pword undefined = findword("UNDEFINED");
    store32(e + word_code, undefined ? load32(undefined + word_code) : 0);
    store32(e + word_param, undefined ? load32(undefined + word_param) : 0);
    store32(e + word_flags, 0);
    store32(e + word_apname, e + word_name);
    std::memcpy(vm_ptr(e + word_name, n + 1, "write"), name, n + 1);
    store32(chain_head_addr, e);
    reader.freedic = (vmaddr)next;
    return e;
}

pword machine::getwordstr(const char *name) {
    pword e = findword(name);
    return e ? e : createword(name);
}

pword machine::getword() {
    readword();
    return getwordstr((const char *)reader.wr);
}

int32_t machine::f_scanhex() {
    unsigned int x = 0;
    if (std::fscanf(reader.qelin, "%X", &x) != 1) x = 0;
    return (int32_t)host_read_hex(x);
}

void machine::f_printhex(int32_t x) { std::fprintf(out, " %X ", host_print_hex(x)); }
