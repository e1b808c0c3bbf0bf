// The label table in the order of its names.
#include "labelindex.h"

#include <algorithm>
#include <cstring>

namespace asmdos {

namespace {

constexpr int longestname = static_cast<int>(sizeof arm_label{}.name);

unsigned char byteof(const char *p, int at) { return static_cast<unsigned char>(p[at]); }

}  // namespace

void labelindex::build(const arm_label *labels, int count) {
    table = labels;
    entries = 0;
    if (count < 0) count = 0;
    if (count > max_arm_labels) count = max_arm_labels;
    for (int i = 0; i < count; ++i) {
        length[i] = static_cast<uint8_t>(strnlen(labels[i].name, longestname));
        if (length[i] > 0) order[entries++] = static_cast<uint16_t>(i);
    }
    // Bytes compare unsigned, a name sorts before the longer names it begins,
    // and equal names keep the order of their entries.
    std::sort(order, order + entries, [this](uint16_t x, uint16_t y) {
        int common = std::min(length[x], length[y]);
        int c = std::memcmp(table[x].name, table[y].name, static_cast<size_t>(common));
        if (c != 0) return c < 0;
        if (length[x] != length[y]) return length[x] < length[y];
        return x < y;
    });
    int at = 0;
    for (int c = 0; c <= 256; ++c) {
        while (at < entries && byteof(table[order[at]].name, 0) < c) ++at;
        firstbyte[c] = static_cast<uint16_t>(at);
    }
}

namespace {

// An entry's character at `depth`, or 0 for a name that ends before it: the
// text's own character is never 0 where it is compared.
int characterat(const labelindex &names, uint16_t entry, int depth) {
    return names.length[entry] > depth ? byteof(names.table[entry].name, depth) : 0;
}

// Narrows order[lo..hi), sorted by the character at `depth`, to the entries
// whose character there is `next`. A range that holds only such entries, or
// none, is told by its ends.
void narrow(const labelindex &names, int &lo, int &hi, int depth, int next) {
    const uint16_t *begin = names.order + lo, *end = names.order + hi;
    int low = characterat(names, *begin, depth), high = characterat(names, end[-1], depth);
    if (low == next && high == next) return;
    if (low > next || high < next) {
        lo = hi;
        return;
    }
    const uint16_t *first = std::partition_point(
        begin, end, [&](uint16_t e) { return characterat(names, e, depth) < next; });
    const uint16_t *last = std::partition_point(
        first, end, [&](uint16_t e) { return characterat(names, e, depth) == next; });
    lo = static_cast<int>(first - names.order);
    hi = static_cast<int>(last - names.order);
}

}  // namespace

// The entries of order[lo..hi) share the first `depth` characters of the text,
// and those whose name is exactly that long come first. Each step keeps the
// entries whose next character is the text's next one.
int labelindex::find(const char *p) const {
    unsigned char c = byteof(p, 0);
    if (c == 0) return -1;
    int lo = firstbyte[c], hi = firstbyte[c + 1];
    int found = -1;
    for (int depth = 1; lo < hi; ++depth) {
        int shortest = order[lo];
        if (length[shortest] == depth && (found < 0 || shortest < found)) found = shortest;
        if (depth >= longestname || p[depth] == '\0') break;
        narrow(*this, lo, hi, depth, byteof(p, depth));
    }
    return found;
}

}  // namespace asmdos
