// asmdos: the disassembler and the dumps. ARM words are written back in the
// notation that the assembler reads: as listings, whose lines assemble again
// into the same memory, or as annotated dumps for reading.
#include <cstdarg>
#include <cstring>

#include "asmdos.h"
#include "shared.h"

namespace asmdos {

namespace {

// A text that grows by formatted pieces and is cut at its capacity.
struct textbuf {
    static constexpr size_t capacity = 1000;
    char s[capacity] = "";
    size_t n = 0;

    __attribute__((format(printf, 2, 3))) void add(const char *format, ...) {
        if (n >= capacity - 1) return;
        va_list args;
        va_start(args, format);
        int written = std::vsnprintf(s + n, capacity - n, format, args);
        va_end(args);
        if (written > 0)
            n += static_cast<size_t>(written) < capacity - n ? static_cast<size_t>(written)
                                                             : capacity - 1 - n;
    }
    // A text as it is, without formatting.
    void append(const char *text) {
        while (*text && n < capacity - 1) s[n++] = *text++;
        s[n] = '\0';
    }
    void clear() {
        n = 0;
        s[0] = '\0';
    }
};

// The fields of a word as the disassembler names them.
struct word {
    instr x;
    uint32_t at;         // the word's own address
    const assembler &a;  // its listing form and labels
    unsigned rn() const { return field(x, 0x000F0000); }
    unsigned rd() const { return field(x, 0x0000F000); }
    unsigned rs() const { return field(x, 0x00000F00); }
    unsigned rm() const { return field(x, 0x0000000F); }
    const char *shiftname() const { return shift[field(x, 0x00000060)]; }
    unsigned amount() const { return field(x, 0x00000F80); }
    const char *opname() const { return op[field(x, 0x01E00000)]; }
    instr immediate() const { return rotate(x & 0xFF, static_cast<int>(2 * field(x, 0x00000F00))); }
    unsigned list() const { return x & 0xFFFF; }
    char sign() const { return (x & (1u << 23)) ? '+' : '-'; }
    bool bit(int n) const { return (x >> n) & 1u; }
    const char *assign() const { return bit(20) ? "?=" : "="; }  // the flags bit S
};

// ---------------------------------------------------------------------------
// Labels the disassembler names addresses by.

int tablecount(const assembler &a) {
    if (!a.tabadr) return 0;
    return a.nl < 0 ? 0 : (a.nl > max_arm_labels ? max_arm_labels : a.nl);
}

int namewidth(const arm_label &l) { return static_cast<int>(strnlen(l.name, sizeof l.name)); }

// ---------------------------------------------------------------------------
// The texts of the classes.

void bx(textbuf &t, const word &w) { t.add("BX [R%X]", w.rm()); }

void swi(textbuf &t, const word &w) { t.add("#%07X", w.x & 0x0FFFFFFF); }

void branchto(textbuf &t, const word &w, const char *labelformat, const char *hexformat) {
    uint32_t target = static_cast<uint32_t>(sfield(w.x, 0x00FFFFFF)) * 4 + w.at + 8;
    bool named = false;
    const arm_label *tabadr = w.a.tabadr;
    for (int i = 0; i < tablecount(w.a); ++i) {
        if (tabadr[i].adr != target) continue;
        t.add(labelformat, namewidth(tabadr[i]), tabadr[i].name);
        named = true;
    }
    if (!named) t.add(hexformat, target);
}

void branch(textbuf &t, const word &w) { branchto(t, w, "GOTO %.*s", "GOTO %X"); }

void branchlink(textbuf &t, const word &w) { branchto(t, w, "%.*s ()", "%X ()"); }

void push(textbuf &t, const word &w) { t.add("PUSH R%X %04X", w.rn(), w.list()); }

void pop(textbuf &t, const word &w) { t.add("POP R%X %04X", w.rn(), w.list()); }

void movreg(textbuf &t, const word &w) { t.add("R%X %s R%X", w.rd(), w.assign(), w.rm()); }

void movshiftimm(textbuf &t, const word &w) {
    t.add("R%X %s R%X %s %X", w.rd(), w.assign(), w.rm(), w.shiftname(), w.amount());
}

void movshiftreg(textbuf &t, const word &w) {
    t.add("R%X %s R%X %s R%X", w.rd(), w.assign(), w.rm(), w.shiftname(), w.rs());
}

void movimm(textbuf &t, const word &w) { t.add("R%X %s %X", w.rd(), w.assign(), w.immediate()); }

void dpreg(textbuf &t, const word &w) {
    t.add("R%X %s R%X %s R%X", w.rd(), w.assign(), w.rn(), w.opname(), w.rm());
}

void dpshiftimm(textbuf &t, const word &w) {
    t.add("R%X %s R%X %s R%X %s %X", w.rd(), w.assign(), w.rn(), w.opname(), w.rm(), w.shiftname(),
          w.amount());
}

void dpshiftreg(textbuf &t, const word &w) {
    t.add("R%X %s R%X %s R%X %s R%X", w.rd(), w.assign(), w.rn(), w.opname(), w.rm(), w.shiftname(),
          w.rs());
}

void dpimm(textbuf &t, const word &w) {
    t.add("R%X %s R%X %s %X", w.rd(), w.assign(), w.rn(), w.opname(), w.immediate());
}

// The address text of a load from or a store to PC + 8 plus or minus the
// offset: the target, or the last label standing there; annotated dumps keep
// the offset and show the target and every label after it.
void pcaddress(textbuf &address, const word &w, instr offset) {
    uint32_t target = (w.x & (1u << 23)) ? w.at + 8 + offset : w.at + 8 - offset;
    int dasm = w.a.dasm;
    const arm_label *tabadr = w.a.tabadr;
    if (dasm) {
        address.clear();
        address.add("%X", target);
    } else {
        address.add("==%X", target);
    }
    for (int i = 0; i < tablecount(w.a); ++i) {
        if (tabadr[i].adr != target) continue;
        if (dasm) address.clear();
        address.add(dasm ? "%.*s" : "==%.*s", namewidth(tabadr[i]), tabadr[i].name);
    }
}

void transfertext(textbuf &t, const word &w, const char *memory, const char *assign) {
    if (w.bit(20))
        t.add("R%X %s %s", w.rd(), assign, memory);
    else
        t.add("%s %s R%X", memory, assign, w.rd());
}

void transferimm(textbuf &t, const word &w) {
    instr offset = w.x & 0xFFF;
    textbuf address;
    const char *assign = "=";
    if (!w.bit(24)) {
        address.add("R%X,%c=%X", w.rn(), w.sign(), offset);
        if (w.bit(21)) assign = "=U";
    } else if (!w.bit(21)) {
        address.add("R%X%c%X", w.rn(), w.sign(), offset);
        if (w.rn() == 15) pcaddress(address, w, offset);
    } else {
        address.add("R%X%c=%X", w.rn(), w.sign(), offset);
    }
    textbuf memory;
    memory.add(w.bit(22) ? "$[%s]" : "[%s]", address.s);
    transfertext(t, w, memory.s, assign);
}

void transferreg(textbuf &t, const word &w) {
    textbuf offset;
    offset.add("R%X %s %X", w.rm(), w.shiftname(), w.amount());
    textbuf address;
    const char *assign = "=";
    if (!w.bit(24)) {
        address.add("R%X,%c=%s", w.rn(), w.sign(), offset.s);
        if (w.bit(21)) assign = "=U";
    } else if (!w.bit(21)) {
        address.add("R%X%c%s", w.rn(), w.sign(), offset.s);
    } else {
        address.add("R%X%c=%s", w.rn(), w.sign(), offset.s);
    }
    textbuf memory;
    memory.add(w.bit(22) ? "$[ %s]" : "[%s]", address.s);
    transfertext(t, w, memory.s, assign);
}

// Block transfers by P, U and W.
const char *const blockmemory[8] = {"[R%X-]",  "[R%X-=]",  "[R%X+]",  "[R%X+=]",
                                    "[R%X--]", "[R%X--=]", "[R%X++]", "[R%X++=]"};

void block(textbuf &t, const word &w) {
    const char *assign = w.bit(22) ? "?=" : "=";
    textbuf memory;
    memory.add(blockmemory[w.bit(24) * 4 + w.bit(23) * 2 + w.bit(21)], w.rn());
    if (w.bit(20))
        t.add("RR#%04X %s %s", w.list(), assign, memory.s);
    else
        t.add("%s %s RR#%04X", memory.s, assign, w.list());
}

void swap(textbuf &t, const word &w) { t.add("R%X = [R%X] = R%X", w.rd(), w.rn(), w.rm()); }

void swapbyte(textbuf &t, const word &w) { t.add("R%X = $[R%X] = R%X", w.rd(), w.rn(), w.rm()); }

void loadexclusive(textbuf &t, const word &w) { t.add("R%X X= [R%X]", w.rd(), w.rn()); }

void storeexclusive(textbuf &t, const word &w) { t.add("[R%X] X= R%X", w.rn(), w.rd()); }

void signedbyte(textbuf &t, const word &w) { t.add("R%X = +$[R%X+R%X]", w.rd(), w.rn(), w.rm()); }

void halfword(textbuf &t, const word &w) {
    instr offset = field(w.x, 0x00000F00) * 16 + (w.x & 0xF);
    textbuf memory;
    if (!w.bit(24) && !w.bit(21))
        memory.add("$$[R%X,%c=%X]", w.rn(), w.sign(), offset);
    else if (w.bit(24) && w.bit(21))
        memory.add("$$[R%X%c=%X]", w.rn(), w.sign(), offset);
    else if (w.bit(24))
        memory.add("$$[R%X%c%X]", w.rn(), w.sign(), offset);
    else
        memory.add("[?]");
    if (w.bit(20))
        t.add("R%X = %s", w.rd(), memory.s);
    else
        t.add("%s = R%X", memory.s, w.rd());
}

void multiply(textbuf &t, const word &w) { t.add("R%X = R%X * R%X", w.rn(), w.rs(), w.rm()); }

// The classes, first to last: a word belongs to the first row whose bits it
// has (condition bits aside). A row without text shows the word alone.
struct wordclass {
    instr mask;
    instr value;
    void (*text)(textbuf &, const word &);
};

const wordclass classes[] = {
    {0x0FFFFFF0, 0x012FFF10, bx},              // 1 BX
    {0x0F000000, 0x0F000000, swi},             // 2 software interrupt
    {0x0F000000, 0x0A000000, branch},          // 3 B
    {0x0F000000, 0x0B000000, branchlink},      // 4 BL
    {0x0F000010, 0x0E000000, nullptr},         // 5 coprocessor data operation
    {0x0F000090, 0x0E000010, nullptr},         // 6 coprocessor register transfer
    {0x0FF00000, 0x09200000, push},            // 7 STMDB with write-back
    {0x0FF00000, 0x08B00000, pop},             // 8 LDMIA with write-back
    {0x0FFF0FF0, 0x01A00000, movreg},          // 9 MOV Rd, Rm
    {0x0FFF0FF0, 0x01B00000, movreg},          // 10 MOVS Rd, Rm
    {0x0FFF0010, 0x01A00000, movshiftimm},     // 11 MOV Rd, Rm, shift #
    {0x0FFF0010, 0x01B00000, movshiftimm},     // 12 MOVS
    {0x0FFF0090, 0x01A00010, movshiftreg},     // 13 MOV Rd, Rm, shift Rs
    {0x0FFF0090, 0x01B00010, movshiftreg},     // 14 MOVS
    {0x0FFF0000, 0x03A00000, movimm},          // 15 MOV Rd, #
    {0x0FFF0000, 0x03B00000, movimm},          // 16 MOVS Rd, #
    {0x0E100FF0, 0x00000000, dpreg},           // 17 data processing, Rm
    {0x0E100FF0, 0x00100000, dpreg},           // 18 with S
    {0x0E100010, 0x00000000, dpshiftimm},      // 19 Rm, shift #
    {0x0E100010, 0x00100000, dpshiftimm},      // 20 with S
    {0x0E100090, 0x00000010, dpshiftreg},      // 21 Rm, shift Rs
    {0x0E100090, 0x00100010, dpshiftreg},      // 22 with S
    {0x0E100000, 0x02000000, dpimm},           // 23 immediate
    {0x0E100000, 0x02100000, dpimm},           // 24 with S
    {0x0E000000, 0x04000000, transferimm},     // 25 LDR, STR, LDRB, STRB, immediate offset
    {0x0E000010, 0x06000000, transferreg},     // 26 register offset
    {0x0E000000, 0x08000000, block},           // 27 LDM, STM
    {0x0FF00FF0, 0x01000090, swap},            // 28 SWP
    {0x0FF00FF0, 0x01400090, swapbyte},        // 29 SWPB
    {0x0FF00FFF, 0x01900F9F, loadexclusive},   // 30 LDREX
    {0x0FF00FFF, 0x01800F9F, storeexclusive},  // 31 STREX
    {0x0FF00FF0, 0x019000D0, signedbyte},      // 32 LDRSB Rd, [Rn, Rm]
    {0x0E4000F0, 0x004000D0, halfword},        // 33 halfword class, immediate offset
    {0x0FF0F0F0, 0x00000090, multiply},        // 34 MUL
    {0x00000000, 0x00000000, nullptr},         // 35 anything else
};

constexpr int classcount = static_cast<int>(sizeof classes / sizeof classes[0]);

// The rows that a word of each primary class (bits 27-25) can belong to, in
// their order: the rows whose mask and value allow those three bits. The last
// row, with no bits, is among them for every class.
struct primaryrows {
    uint8_t rows[8][classcount] = {};
    uint8_t count[8] = {};
    primaryrows() {
        constexpr instr primary = 0x0E000000;
        for (instr k = 0; k < 8; ++k)
            for (int r = 0; r < classcount; ++r)
                if (((k << 25) & classes[r].mask & primary) ==
                    (classes[r].value & classes[r].mask & primary))
                    rows[k][count[k]++] = static_cast<uint8_t>(r);
    }
};

const wordclass &classof(instr x) {
    static const primaryrows candidates;
    instr k = (x >> 25) & 7u;
    for (int i = 0; i < candidates.count[k]; ++i) {
        const wordclass &c = classes[candidates.rows[k][i]];
        if (match(x, c.value, c.mask)) return c;
    }
    return classes[classcount - 1];
}

void copytext(char *s, size_t size, const textbuf &t) {
    if (!s || size == 0) return;
    size_t n = t.n < size - 1 ? t.n : size - 1;
    std::memcpy(s, t.s, n);
    s[n] = '\0';
}

__attribute__((format(printf, 2, 3))) void put(FILE *fd, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(fd, format, args);
    va_end(args);
}

// A listing line must assemble back into its word. A text with a form that
// gives another word is not written: the immediate forms of the notation
// hold a value below 0x100 with no rotation, so a word that rotates such a
// value (E3A001C0 is 0xC0 rotated right by 2, read as 30) would come back as
// another word, and so would a load from or a store to PC minus 0 (E51F0000),
// whose target the forms reach as PC plus 0.
bool listsback(const textbuf &t, instr x, uint32_t at) {
    instr again;
    return !formword(t.s, at, again) || again == x;
}

}  // namespace

void assembler::printasm(char *s, instr x, int at, size_t size) const {
    textbuf t;
    for (int i = 0; i < tablecount(*this); ++i) {
        if (tabadr[i].adr != x) continue;
        if (dasm) {
            t.add("%.*s", namewidth(tabadr[i]), tabadr[i].name);
            copytext(s, size, t);
            return;
        }
        t.add("#%X == %.*s ", x, namewidth(tabadr[i]), tabadr[i].name);
    }
    t.append(cond[x >> 28]);
    t.append(" ");
    const wordclass &c = classof(x);
    if (c.text) c.text(t, word{x, uadr(at), *this});
    if (!c.text || (dasm && !listsback(t, x, uadr(at)))) {
        t.clear();
        t.add("%X", x);
    }
    copytext(s, size, t);
}

namespace {

// The four bytes of a word, first the lowest, as printable characters or ".".
struct asciitext {
    char s[5] = "";
    explicit asciitext(instr x) {
        for (int i = 0; i < 4; ++i) {
            unsigned byte = (x >> (8 * i)) & 0xFF;
            s[i] = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
        }
    }
};

}  // namespace

void printascii(FILE *fd, instr x) {
    if (fd) put(fd, "   \"%s\"", asciitext(x).s);
}

namespace {

// The number of words from a up to b, counted so that an area at the top of
// the address space ends.
uint32_t wordsbetween(int a, int b) { return uadr(b) > uadr(a) ? (uadr(b) - uadr(a) + 3) / 4 : 0; }

// The bytes of an area to dump, or null (status leftmemory) when it lies
// outside the memory.
const unsigned char *dumped(assembler &a, int from, uint64_t bytes) {
    const unsigned char *p = a.hostbytes(uadr(from), bytes);
    if (!p) a.status = outcome::leftmemory;
    return p;
}

void datawords(FILE *fdasm, const char *s, int a, const unsigned char *p, uint32_t count) {
    put(fdasm, "%s,%X: ", s ? s : "", uadr(a));
    for (uint32_t i = 0; i < count; ++i) put(fdasm, "%08X\n", loadword(p + 4 * i));
    put(fdasm, "\n");
}

}  // namespace

void assembler::dumpcode(FILE *fdasm, const char *s, int a, int b) {
    uint32_t count = wordsbetween(a, b);
    const unsigned char *p = dumped(*this, a, uint64_t{count} * 4);
    if (!fdasm || !p) return;
    if (dasm && s && *s) put(fdasm, "%s,", s);
    uint32_t at = uadr(a);
    for (uint32_t i = 0; i < count; ++i, at += 4) {
        instr x = loadword(p + 4 * i);
        char text[maxline];
        printasm(text, x, iadr(at), sizeof text);
        if (dasm)
            put(fdasm, "%X: %s \t %% %X\n", at, text, x);
        else
            put(fdasm, "%08X %8X %s   \"%s\"\n", x, at, text, asciitext(x).s);
    }
    put(fdasm, "\n");
}

void assembler::dumpstring(FILE *fdasm, const char *s, int a, int b) {
    uint32_t count = uadr(b) > uadr(a) ? uadr(b) - uadr(a) : 0;
    const unsigned char *p = dumped(*this, a, count);
    if (!fdasm || !p) return;
    if (dasm)
        put(fdasm, "%s,%X: ", s ? s : "", uadr(a));
    else
        put(fdasm, "%08X %8X ", count > 0 ? p[0] : 0u, uadr(a));
    std::fputc('"', fdasm);
    for (uint32_t i = 0; i < count; ++i)
        if (p[i] >= 0x20 && p[i] <= 0x7E) std::fputc(p[i], fdasm);
    put(fdasm, "\"\n\n");
}

void assembler::dumpdata(FILE *fdasm, const char *s, int a, int b) {
    uint32_t count = wordsbetween(a, b);
    const unsigned char *p = dumped(*this, a, uint64_t{count} * 4);
    if (fdasm && p) datawords(fdasm, s, a, p, count);
}

void assembler::dumpdatasize(FILE *fdasm, const char *s, int a, int size) {
    uint32_t count = size > 0 ? (static_cast<uint32_t>(size) + 3) / 4 : 0;
    const unsigned char *p = dumped(*this, a, uint64_t{count} * 4);
    if (fdasm && p) datawords(fdasm, s, a, p, count);
}

void assembler::dumpvar(FILE *fdasm, const char *s, int size) const {
    if (fdasm) put(fdasm, "%s: RS %X\n", s ? s : "", roundword(uadr(size)));
}

}  // namespace asmdos
