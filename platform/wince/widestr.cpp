/*
 * Walks zero-terminated 16-bit strings unit by unit, accepting null as a source or operand.
 */
#include "widestr.h"

extern "C" int lstrlenW(LPCWSTR text) {
    if (text == nullptr) return 0;
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

extern "C" LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size) {
    if (destination == nullptr || size <= 0) return destination;
    int at = 0;
    // Keeps one place for the terminator: size 4 copies at most three units. A null source yields
    // an empty string.
    for (; source != nullptr && at + 1 < size && source[at] != 0; ++at)
        destination[at] = source[at];
    destination[at] = 0;
    return destination;
}

extern "C" int lstrcmpW(LPCWSTR left, LPCWSTR right) {
    static const WCHAR kEmpty[1] = {0};
    // Null thus compares equal to an empty string.
    if (left == nullptr) left = kEmpty;
    if (right == nullptr) right = kEmpty;
    for (;; ++left, ++right) {
        if (*left != *right) return *left < *right ? -1 : 1;
        if (*left == 0) return 0;
    }
}
