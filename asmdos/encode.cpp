// asmdos: the notation's tables, the routines on instruction words and the
// encoding of one source line.
#include "asmdos.h"

#include <cstring>

#include "shared.h"

namespace asmdos {

const char *const cond[16] = {"==", "!=", "c",  "!c", "<0", ">=0", "OVF", "!OVF",
                              "HI", "LS", ">=", "<",  ">",  "<=",  "",    "UNC"};

const char *const op[16] = {"&",  "!",  "-",  "*-1+", "+", "+c+", "-!c-", "*-1-!c+",
                            "?&", "?!", "?-", "?+",   "|", "->",  "&!",   "->~"};

const char *const shift[4] = {"<<", ">>", "->>", ">>>"};

int match(instr x, instr pattern, instr mask) { return (x & mask) == (pattern & mask); }

int isd(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// A field's bits come down by the count of zero bits below its mask.
instr field(instr x, instr mask) {
    if (mask == 0) return 0;
    int low = __builtin_ctz(mask);
    return (x >> low) & (mask >> low);
}

int sfield(instr x, instr mask) {
    if (mask == 0) return 0;
    int low = __builtin_ctz(mask);
    mask >>= low;
    x >>= low;
    instr sign = (mask >> 1) + 1;  // top bit of the field: (mask + 1) >> 1 without overflow
    instr value = (x & sign) ? ((x & mask) | ~mask) : (x & mask);
    return static_cast<int>(value);
}

instr rotate(instr x, int r) {
    r &= 31;
    if (r == 0) return x;
    return (x >> r) | (x << (32 - r));
}

// ---------------------------------------------------------------------------
// Statement start and string lines.

const char *statementstart(const char *line) {
    const char *colon = std::strrchr(line, ':');
    return colon ? colon + 1 : line;
}

bool isstringline(const char *line) { return std::strchr(line, '"') != nullptr; }

stringtext findstring(const char *line) {
    const char *quote = std::strchr(statementstart(line), '"');
    if (!quote) return {"", 0};
    const char *text = quote + 1;
    int length = 0;
    while (text[length] != '"' && !endofline(text[length])) ++length;
    return {text, length};
}

uint32_t stringbytes(int length) { return static_cast<uint32_t>((length + 4) / 4 * 4); }

// ---------------------------------------------------------------------------
// The pattern forms. Each row is the ARM word of the form with condition bits
// 0, and where each number of the line goes: number `arg` is ORed in at bit
// `pos`. `kind` names the forms whose numbers are checked or computed first.

enum class formkind : uint8_t {
    plain,
    imm8,    // number `special` must be below 0x100
    branch,  // number 0 is the target; the word offset goes to bits 23-0
    pcword,  // number `special` is the target of a PC-relative transfer
};

struct placement {
    int8_t arg;
    int8_t pos;
};

struct form {
    const char *pattern;
    instr word;
    formkind kind;
    int8_t special;
    int8_t count;
    placement put[4];
};

constexpr form forms[] = {
    {"PUSHR", 0x09200000, formkind::plain, 0, 2, {{0, 16}, {1, 0}}},  // STMDB Rn!, {list}
    {"PUSHR,", 0x09200000, formkind::plain, 0, 2, {{0, 16}, {1, 0}}},
    {"POPR", 0x08B00000, formkind::plain, 0, 2, {{0, 16}, {1, 0}}},  // LDMIA Rn!, {list}
    {"POPR,", 0x08B00000, formkind::plain, 0, 2, {{0, 16}, {1, 0}}},
    {"R=R", 0x01A00000, formkind::plain, 0, 2, {{0, 12}, {1, 0}}},              // MOV Rd, Rm
    {"R=", 0x03A00000, formkind::imm8, 1, 2, {{0, 12}, {1, 0}}},                // MOV Rd, #imm
    {"R=R+R", 0x00800000, formkind::plain, 0, 3, {{0, 12}, {1, 16}, {2, 0}}},   // ADD
    {"R=R*R", 0x00000090, formkind::plain, 0, 3, {{0, 16}, {1, 8}, {2, 0}}},    // MUL
    {"R=R|R", 0x01800000, formkind::plain, 0, 3, {{0, 12}, {1, 16}, {2, 0}}},   // ORR
    {"R=R+", 0x02800000, formkind::imm8, 2, 3, {{0, 12}, {1, 16}, {2, 0}}},     // ADD #
    {"R=R-", 0x02400000, formkind::imm8, 2, 3, {{0, 12}, {1, 16}, {2, 0}}},     // SUB #
    {"R=R|", 0x03800000, formkind::imm8, 2, 3, {{0, 12}, {1, 16}, {2, 0}}},     // ORR #
    {"R=R->~", 0x03E00000, formkind::imm8, 2, 3, {{0, 12}, {1, 16}, {2, 0}}},   // MVN #
    {"?=?-", 0x01500000, formkind::plain, 0, 3, {{0, 12}, {1, 16}, {2, 0}}},    // CMP
    {"GOTO", 0x0A000000, formkind::branch, 0, 0, {}},                           // B
    {"()", 0x0B000000, formkind::branch, 0, 0, {}},                             // BL
    {"R=[]", 0x059F0000, formkind::pcword, 1, 1, {{0, 12}}},                    // LDR Rd, [PC, #]
    {"[]=R", 0x058F0000, formkind::pcword, 0, 1, {{1, 12}}},                    // STR Rd, [PC, #]
    {"R=[R+]", 0x05900000, formkind::plain, 0, 3, {{0, 12}, {1, 16}, {2, 0}}},  // LDR [Rn, #]
    {"[R+]=R", 0x05800000, formkind::plain, 0, 3, {{0, 16}, {2, 12}, {1, 0}}},  // STR [Rn, #]
    {"[R+R<<]=R",
     0x07800000,
     formkind::plain,
     0,
     4,
     {{0, 16}, {3, 12}, {2, 7}, {1, 0}}},                                 // STR [Rn, Rm, LSL #]
    {"RR#?=[R+]", 0x08D00000, formkind::plain, 0, 2, {{1, 16}, {0, 0}}},  // LDMIA Rn, {list}^
    {"RR#=[R+]", 0x08900000, formkind::plain, 0, 2, {{1, 16}, {0, 0}}},   // LDMIA Rn, {list}
    {"[R+]?=RR#", 0x08C00000, formkind::plain, 0, 2, {{0, 16}, {1, 0}}},  // STMIA Rn, {list}^
    {"R=+$[R+R]", 0x019000D0, formkind::plain, 0, 3, {{0, 12}, {1, 16}, {2, 0}}},  // LDRSB
    {"+$[R+R]=R", 0x018000D0, formkind::plain, 0, 3, {{0, 16}, {2, 12}, {1, 0}}},
};

namespace {

constexpr size_t formcount = sizeof forms / sizeof forms[0];

// A text of at most 16 characters as two numbers, its characters in the
// order of their places and zeros after them: equal texts have equal keys.
struct textkey {
    uint64_t low, high;
    bool operator==(const textkey &k) const { return ((low ^ k.low) | (high ^ k.high)) == 0; }
};

// A character's place in its half of the key is that of its byte in memory,
// so that a text of 16 characters is loaded as two numbers.
constexpr int keyshift(size_t place) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<int>(8 * (place % 8));
#else
    return static_cast<int>(8 * (7 - place % 8));
#endif
}

constexpr textkey keyoftext(const char *text, size_t length) {
    textkey k{0, 0};
    for (size_t i = 0; i < length && i < 16; ++i) {
        uint64_t c = static_cast<unsigned char>(text[i]);
        (i < 8 ? k.low : k.high) |= c << keyshift(i);
    }
    return k;
}

// The key of the first 16 characters at `text`, the text's and the NULs
// after it.
textkey keyofsixteen(const char *text) {
    textkey k;
    std::memcpy(&k.low, text, 8);
    std::memcpy(&k.high, text + 8, 8);
    return k;
}

constexpr size_t patternlength(const char *pattern) {
    size_t length = 0;
    while (pattern[length] != '\0') ++length;
    return length;
}

// The forms by the length of their patterns, each length's in table order,
// so that a pattern is compared only with the forms of its length, by its
// key (no pattern is longer than 16 characters).
struct formsbylength {
    static constexpr int longest = 16;
    uint8_t count[longest + 1] = {};
    uint8_t form[longest + 1][formcount] = {};
    textkey key[formcount] = {};
    constexpr formsbylength() {
        for (size_t i = 0; i < formcount; ++i) {
            size_t length = patternlength(forms[i].pattern);
            form[length][count[length]++] = static_cast<uint8_t>(i);
            key[i] = keyoftext(forms[i].pattern, length);
        }
    }
};

constexpr formsbylength bylength{};

// The hexadecimal number at the start of a comment, leading blanks skipped.
instr commentword(const char *com) {
    while (blank(*com)) ++com;
    instr value = 0;
    for (; kindof(*com) == charkind::digit; ++com) value = value * 16 + digitof(*com);
    return value;
}

// The offset field of a PC-relative transfer from `here` to `target`: added
// when the target lies ahead of PC + 8, subtracted when it lies behind.
bool pcoffset(instr target, instr here, instr &offsetbits) {
    int32_t distance = static_cast<int32_t>(target - (here + 8));
    if (distance >= 0 && distance <= 0xFFF) {
        offsetbits = static_cast<instr>(distance);
        return true;
    }
    if (distance < 0 && distance >= -0xFFF) {
        offsetbits = static_cast<instr>(-distance);
        return true;
    }
    return false;
}

bool encode(const form &f, const instr *args, instr here, instr &word) {
    word = f.word;
    switch (f.kind) {
        case formkind::plain: break;
        case formkind::imm8:
            if (args[f.special] >= 0x100) return false;
            break;
        case formkind::branch: word |= ((args[0] - (here + 8)) >> 2) & 0x00FFFFFFu; break;
        case formkind::pcword: {
            instr offset = 0;
            instr target = args[f.special];
            if (!pcoffset(target, here, offset)) return false;
            if (static_cast<int32_t>(target - (here + 8)) < 0) word &= ~(1u << 23);
            word |= offset;
            break;
        }
    }
    for (int i = 0; i < f.count; ++i) word |= args[f.put[i].arg] << f.put[i].pos;
    return true;
}

// The word of the first form whose pattern has `length` characters and the
// key `key`; false when no form applies (no such pattern, or a number that
// its field cannot hold).
bool formbykey(textkey key, size_t length, int nargs, const instr *args, int adr, instr &word) {
    if (length > static_cast<size_t>(formsbylength::longest)) return false;
    for (int i = 0; i < bylength.count[length]; ++i) {
        int f = bylength.form[length][i];
        if (!(key == bylength.key[f])) continue;
        instr numbers[maxnumbers] = {};
        size_t given =
            nargs < 0 ? 0 : (nargs < maxnumbers ? static_cast<size_t>(nargs) : maxnumbers);
        if (given > 0) std::memcpy(numbers, args, given * sizeof *numbers);
        return encode(forms[f], numbers, uadr(adr), word);
    }
    return false;
}

// The same for the pattern `opcode`.
bool formof(const char *opcode, int nargs, const instr *args, int adr, instr &word) {
    size_t length = strnlen(opcode, formsbylength::longest + 1);
    if (length > static_cast<size_t>(formsbylength::longest)) return false;
    char text[16] = {};
    std::memcpy(text, opcode, length);
    return formbykey(keyofsixteen(text), length, nargs, args, adr, word);
}

}  // namespace

instr instrcode(const char *opcode, int nargs, const instr *args, const char *com, int adr) {
    instr word;
    return formof(opcode, nargs, args, adr, word) ? word : commentword(com);
}

// ---------------------------------------------------------------------------
// One source line.

namespace {

constexpr int alwayscode = 14;

struct scannedline {
    char optext[maxoptext + 1];
    int oplength;  // may exceed maxoptext; such a text matches no pattern
    instr numbers[maxnumbers];
    int nargs;
    int condition;
    bool comment;     // the scan stopped at "%"
    const char *com;  // the text after "%", else "BADC0DE"
};

// The conditions whose names begin with each character, as bits by code.
struct conditionstarts {
    uint16_t of[256] = {};
    conditionstarts() {
        for (int c = 0; c < 14; ++c) of[static_cast<unsigned char>(cond[c][0])] |= 1u << c;
    }
};

const conditionstarts starts;  // made before main, from the names' constant table

struct prefix {
    int condition;
    size_t length;
};

// A condition prefix is told apart on the text as written, before numbers are
// cut out of it, so that names holding hexadecimal digits ("<0", ">=0",
// "OVF", "!OVF") are seen whole; of names that begin alike the longest wins
// (">=0" before ">=" before ">").
prefix conditionprefix(const char *p) {
    prefix best{alwayscode, 0};
    for (unsigned candidates = starts.of[static_cast<unsigned char>(p[0])]; candidates != 0;
         candidates &= candidates - 1) {
        int c = __builtin_ctz(candidates);
        const char *name = cond[c];
        size_t length = 1;
        while (name[length] != '\0' && name[length] == p[length]) ++length;
        if (name[length] == '\0' && length > best.length) best = {c, length};
    }
    return best;
}

void scan(const char *line, scannedline &s) {
    std::memset(&s, 0, sizeof s);
    s.com = "BADC0DE";
    const char *p = statementstart(line);
    while (blank(*p)) ++p;
    prefix condition = conditionprefix(p);
    s.condition = condition.condition;
    p += condition.length;
    for (;;) {
        char c = *p;
        switch (kindof(c)) {
            case charkind::lineend: return;
            case charkind::comment:
                s.comment = true;
                s.com = p + 1;
                return;
            case charkind::blank: ++p; break;
            case charkind::digit: {
                instr value = 0;
                for (; kindof(*p) == charkind::digit; ++p) value = value * 16 + digitof(*p);
                if (s.nargs < maxnumbers) s.numbers[s.nargs++] = value;
                break;
            }
            case charkind::other:
                if (s.oplength < maxoptext) s.optext[s.oplength] = c;
                ++s.oplength;
                ++p;
                break;
        }
    }
}

bool isreservation(const scannedline &s) {
    return s.oplength == 2 && std::strcmp(s.optext, "RS") == 0;
}

uint64_t reservation(const scannedline &s) { return roundword64(s.nargs > 0 ? s.numbers[0] : 0); }

void storestring(unsigned char *p, const char *line, uint64_t bytes) {
    stringtext str = findstring(line);
    std::memset(p, 0, bytes);
    std::memcpy(p, str.text, static_cast<size_t>(str.length));
}

instr dataword(const scannedline &s) {
    if (s.nargs > 0) return s.numbers[0];
    return s.comment ? commentword(s.com) : 0;
}

// The word of a line that is neither a string nor a reservation.
instr lineword(const scannedline &s, uint32_t at, bool &marked) {
    marked = false;
    if (s.oplength == 0) return dataword(s);
    instr word;
    // The scan leaves NULs after the operation text.
    if (s.oplength > formsbylength::longest ||
        !formbykey(keyofsixteen(s.optext), static_cast<size_t>(s.oplength), s.nargs, s.numbers,
                   iadr(at), word)) {
        word = commentword(s.com);
        marked = !s.comment;
    }
    return word | static_cast<instr>(s.condition) << 28;
}

// A string, its NUL and the NULs up to the next word boundary.
uint64_t stringextent(const char *line, uint32_t at) {
    uint64_t bytes = static_cast<uint64_t>(findstring(line).length) + 1;
    while ((at + bytes) % 4 != 0) ++bytes;
    return bytes;
}

// The bytes of a scanned line that is not a string: a reservation's, or a word.
uint64_t scannedextent(const scannedline &s) {
    return s.oplength > 0 && isreservation(s) ? reservation(s) : 4;
}

}  // namespace

uint64_t wordlineextent(const char *line) {
    if (!std::strchr(line, 'S')) return 4;  // no reservation: its pattern "RS" holds an S
    scannedline s;
    scan(line, s);
    return scannedextent(s);
}

uint64_t lineextent(const char *line, uint32_t at) {
    return isstringline(line) ? stringextent(line, at) : wordlineextent(line);
}

// The line is scanned once, for its extent and its word.
lineresult assembleline(assembler &a, const char *line, uint32_t at) {
    bool string = isstringline(line);
    scannedline s;
    if (!string) scan(line, s);
    lineresult r{at, string ? stringextent(line, at) : scannedextent(s), false, false};
    r.next = static_cast<uint32_t>(at + r.bytes);
    unsigned char *p = a.hostbytes(at, r.bytes);
    if (!p) return r;
    r.fits = true;
    if (string) {
        storestring(p, line, r.bytes);
        return r;
    }
    if (s.oplength > 0 && isreservation(s)) return r;
    storeword(p, lineword(s, at, r.marked));
    return r;
}

bool formword(const char *line, uint32_t at, instr &word) {
    if (isstringline(line)) return false;
    scannedline s;
    scan(line, s);
    if (s.comment || (s.oplength > 0 && isreservation(s))) return false;
    bool marked = false;
    word = lineword(s, at, marked);
    return !marked;
}

int assembler::asmbl(const char *line, int at) {
    lineresult r = assembleline(*this, line, uadr(at));
    if (!r.fits) {
        status = outcome::leftmemory;
        return at;
    }
    return iadr(r.next);
}

int linesize(const char *line) {
    if (skippedline(line)) return 0;
    if (isstringline(line)) return static_cast<int>(stringbytes(findstring(line).length));
    return static_cast<int>(static_cast<uint32_t>(wordlineextent(line)));
}

}  // namespace asmdos
