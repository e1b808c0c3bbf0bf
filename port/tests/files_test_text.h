// Wide text for the tests: the platform's wide characters are 16-bit code
// units, written here as u"" literals.
#pragma once
#include <string>
#include <vector>
#include "win32types.h"

// A writable, 0-terminated wide copy of a u"" text.
inline std::vector<WCHAR> wide(const std::u16string &text) {
    std::vector<WCHAR> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

inline std::vector<WCHAR> wide(const std::string &ascii) {
    std::vector<WCHAR> out(ascii.begin(), ascii.end());
    out.push_back(0);
    return out;
}

inline std::u16string text_of(const WCHAR *wide_text) {
    std::u16string out;
    for (size_t i = 0; wide_text[i] != 0; ++i) out.push_back((char16_t)wide_text[i]);
    return out;
}
