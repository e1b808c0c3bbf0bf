// The word dictionary: one chain, headed by sva[1], through the headers that
// "defword" lays in code memory and the entries made at run time in `dic`.
#include <algorithm>
#include <cstring>
#include "core/hostint.h"
#include "core/machine.h"

vmaddr machine::chain_head() { return load32(chain_head_addr); }

// True when the NUL-terminated text at a equals name. The bytes that lie in
// the arena in one piece from a on are compared at once; the rest (in the
// DOS build, from the start of the segment on) byte by byte, so that a text
// that runs off the arena is read up to the first byte that differs, and
// faults only when all before it matched.
bool machine::name_equals(vmaddr a, const char *name) {
    const size_t n = std::strlen(name) + 1;  // with its NUL
    uint32_t off;
    size_t i = 0;
    if (vm_locate(a, 1, off)) {
        i = std::min<size_t>(n, vm_span(a));
        if (std::memcmp(arena + off, name, i) != 0) return false;
    }
    for (; i < n; i++)
        if (load8(addr_step(a, (int32_t)i)) != (unsigned char)name[i]) return false;
    return true;
}

pword machine::findword(const char *name) {
    // A chain that VM code has bent into a loop would never end: no chain in
    // VM memory can hold more entries than the arena has words.
    uint32_t steps = arena_size / 4;
    for (pword e = chain_head(); e != 0; e = load32(addr_step(e, word_alink))) {
        if (steps-- == 0) vm_fault_at("dictionary chain loops", e);
        if (name_equals(load32(addr_step(e, word_apname)), name)) return e;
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
