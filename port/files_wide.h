// Narrow text arguments become wide text of at most 260 characters (the
// terminating 0 included) before the wide forms do the work.
#pragma once
#include "win32types.h"

namespace port_files {

constexpr int path_limit = 260;

struct WidePath {
    WCHAR text[path_limit];
};

// False when the text does not convert within the limit (or is null).
bool widen(const char *text, WidePath *wide);

template <typename Char>
size_t text_length(const Char *text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace port_files
