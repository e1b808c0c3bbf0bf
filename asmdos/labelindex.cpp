// The label table in the order of its names.
//
// The names that begin a text all begin the last name that sorts at or before
// the text (a name sorts before the longer names it begins), and they are the
// names along that name's chain of shorter beginnings that are no longer than
// what it shares with the text. Each place keeps the first entry of its chain,
// so a search is one binary search and a short walk down the chain.
#include "labelindex.h"

#include <algorithm>
#include <cstring>

namespace asmdos {

namespace {

constexpr int longestname = static_cast<int>(sizeof arm_label{}.name);

unsigned char byteof(const char *p, int at) { return static_cast<unsigned char>(p[at]); }

// The characters that a key holds: names that begin alike, as the addresses
// of a listing do, mostly differ within them.
constexpr int keychars = 8;

// The first eight characters of a text of `length` characters at most, ending
// at a NUL too, as a number: the first the highest byte, missing ones 0. Keys
// sort as the texts do, so most comparisons need no more.
uint64_t keyof(const char *p, int length) {
    uint64_t key = 0;
    int n = 0;
    for (; n < keychars && n < length && p[n] != '\0'; ++n) key = key << 8 | byteof(p, n);
    return n == 0 ? 0 : key << (8 * (keychars - n));
}

// The key of a name of `length` characters, read from its whole first eight
// bytes (a name's room holds 32) in one load.
uint64_t namekey(const char (&name)[32], int length) {
    if (length == 0) return 0;
    uint64_t key;
    std::memcpy(&key, name, sizeof key);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    key = __builtin_bswap64(key);  // the first character the highest byte
#endif
    return length >= keychars ? key : key & ~uint64_t{0} << (8 * (keychars - length));
}

// True when the name of entry x begins the name of entry y (or equals it).
bool begins(const labelindex &names, int x, int y) {
    int n = names.length[x];
    if (n > names.length[y]) return false;
    if (n <= keychars)
        return names.key[x] >> (8 * (keychars - n)) == names.key[y] >> (8 * (keychars - n));
    return names.key[x] == names.key[y] &&
           std::memcmp(names.table[x].name + keychars, names.table[y].name + keychars,
                       static_cast<size_t>(n - keychars)) == 0;
}

// True when the name of `entry` sorts at or before the text at p, whose key is
// `textkey`: a name that begins the text does. The text ends at a NUL, which
// no name holds; with equal keys both have eight characters before it.
bool notafter(const labelindex &names, int entry, const char *p, uint64_t textkey) {
    if (names.key[entry] != textkey) return names.key[entry] < textkey;
    const char *name = names.table[entry].name;
    for (int i = keychars; i < names.length[entry]; ++i)
        if (name[i] != p[i]) return byteof(name, i) < byteof(p, i);
    return true;
}

// The characters that the name of `entry` and the text at p begin with alike.
int common(const labelindex &names, int entry, const char *p) {
    const char *name = names.table[entry].name;
    int n = 0;
    while (n < names.length[entry] && name[n] == p[n]) ++n;
    return n;
}

// The bit of the pair of characters c0 c1 (see labelindex::pairs).
void setpair(uint64_t *pairs, unsigned c0, unsigned c1) {
    unsigned bit = c0 * 256 + c1;
    pairs[bit / 64] |= uint64_t{1} << (bit % 64);
}

bool haspair(const uint64_t *pairs, unsigned c0, unsigned c1) {
    unsigned bit = c0 * 256 + c1;
    return (pairs[bit / 64] >> (bit % 64)) & 1u;
}

}  // namespace

void labelindex::build(const arm_label *labels, int count) {
    table = labels;
    entries = 0;
    if (count < 0) count = 0;
    if (count > max_arm_labels) count = max_arm_labels;
    for (int i = 0; i < count; ++i) {
        length[i] = static_cast<uint8_t>(strnlen(labels[i].name, longestname));
        key[i] = namekey(labels[i].name, length[i]);
        if (length[i] > 0) order[entries++] = static_cast<uint16_t>(i);
    }
    // Bytes compare unsigned, a name sorts before the longer names it begins,
    // and equal names keep the order of their entries. A table entered in
    // that order (the addresses of a listing) needs no sorting.
    auto before = [this](uint16_t x, uint16_t y) {
        if (key[x] != key[y]) return key[x] < key[y];
        int shared = std::min(length[x], length[y]);
        int c = shared > keychars ? std::memcmp(table[x].name + keychars, table[y].name + keychars,
                                                static_cast<size_t>(shared - keychars))
                                  : 0;
        if (c != 0) return c < 0;
        if (length[x] != length[y]) return length[x] < length[y];
        return x < y;
    };
    if (!std::is_sorted(order, order + entries, before)) std::sort(order, order + entries, before);
    // The places whose names begin the current one, shortest at the bottom.
    int16_t chain[max_arm_labels];
    int depth = 0;
    for (int place = 0; place < entries; ++place) {
        while (depth > 0 && !begins(*this, order[chain[depth - 1]], order[place])) --depth;
        shorter[place] = depth > 0 ? chain[depth - 1] : -1;
        first[place] =
            shorter[place] < 0 ? order[place] : std::min(order[place], first[shorter[place]]);
        chain[depth++] = static_cast<int16_t>(place);
    }
    std::memset(bytestart, 0, sizeof bytestart);
    std::memset(byteend, 0, sizeof byteend);
    std::memset(pairs, 0, sizeof pairs);
    size_t distinct = 0;
    for (int place = 0; place < entries; ++place) {
        const char *name = table[order[place]].name;
        unsigned char c = byteof(name, 0);
        if (byteend[c] == 0) {
            bytestart[c] = static_cast<uint16_t>(place);
            firsts[distinct++] = static_cast<char>(c);
        }
        byteend[c] = static_cast<uint16_t>(place + 1);
        if (length[order[place]] == 1)
            for (int next = 0; next < 256; next += 64) pairs[(c * 256 + next) / 64] = ~uint64_t{0};
        else
            setpair(pairs, c, byteof(name, 1));
    }
    firsts[distinct] = '\0';
}

int labelindex::find(const char *p) const {
    unsigned char c = byteof(p, 0);
    if (c == 0 || !haspair(pairs, c, byteof(p, 1))) return -1;
    const uint16_t *begin = order + bytestart[c], *end = order + byteend[c];
    uint64_t textkey = keyof(p, keychars);
    const uint16_t *after = std::partition_point(
        begin, end, [&](uint16_t e) { return notafter(*this, e, p, textkey); });
    if (after == begin) return -1;
    int place = static_cast<int>(after - order) - 1;
    int shared = common(*this, order[place], p);
    while (place >= 0 && length[order[place]] > shared) place = shorter[place];
    return place < 0 ? -1 : first[place];
}

}  // namespace asmdos
