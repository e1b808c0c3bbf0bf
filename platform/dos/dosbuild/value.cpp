/*
 * Sums an expression's terms into a 32-bit constant and a run of signed address names, then writes
 * both as one NASM text. evaluate() asks the resolver about symbols and has hex() write the
 * constant part. The other helpers keep no state and work on bare 32-bit numbers.
 */
#include "value.h"

namespace dosbuild {

// Written from the last digit back into a buffer, then made a text at once.
std::string hex(uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    char text[10];  // "0x" and eight digits at most
    char *const end = text + sizeof text;
    char *first = end;
    do {
        *--first = kDigits[value & 0xFu];
        value >>= 4;
    } while (value != 0);
    *--first = 'x';
    *--first = '0';
    return std::string(first, static_cast<size_t>(end - first));
}

void append_decimal(std::string &text, uint32_t value) {
    char digits[10];  // 4294967295 at most
    char *const end = digits + sizeof digits;
    char *first = end;
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    text.append(first, static_cast<size_t>(end - first));
}

// The upper range holds the negative numbers: for size 1, 0FFFFFF80h is -128 and passes, while
// 100h fails both tests. A size other than 1 counts as a word.
bool fits(uint32_t value, int size) {
    if (size == 1) return value <= 0xFFu || value >= 0xFFFFFF80u;
    return value <= 0xFFFFu || value >= 0xFFFF8000u;
}

uint32_t low_part(uint32_t value, int size) { return value & (size == 1 ? 0xFFu : 0xFFFFu); }

bool evaluate(const Expr &e, Use use, const Resolver &resolve, Value &v, std::string &error) {
    v = Value{};
    std::string names;
    for (const Term &t : e.terms) {
        uint32_t number = t.value;
        if (t.symbol) {
            Resolved r;
            if (!resolve(t.name, r, error)) return false;
            if (r.constant) {
                number = r.value;
            } else {
                if (use == Use::value && !t.offset) {
                    error = "'" + t.name + "' is an address: write offset " + t.name +
                            " for it, or [" + t.name + "] for the memory there";
                    return false;
                }
                names += (t.negative ? "-" : "+") + r.nasm;
                continue;
            }
        } else if (t.offset) {
            error = "offset needs a name";
            return false;
        }
        // Unsigned arithmetic wraps: 2 - 3 gives 0FFFFFFFFh, which fits() accepts as -1.
        v.number = t.negative ? v.number - number : v.number + number;
    }
    v.constant = names.empty();
    if (v.constant) {
        v.text = hex(v.number);
        return true;
    }
    // Only a leading plus may go; a minus negates the first address.
    if (names[0] == '+') names.erase(0, 1);
    // Read as signed, so that 0FFFFFFFEh is written as -0x2. The negation below stays unsigned
    // because 80000000h has no positive int32_t.
    int32_t part = static_cast<int32_t>(v.number);
    if (part > 0) names += "+" + hex(v.number);
    if (part < 0) names += "-" + hex(0u - v.number);
    v.text = "(" + names + ")";
    return true;
}

}  // namespace dosbuild
