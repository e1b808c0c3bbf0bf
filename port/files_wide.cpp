#include "files_wide.h"
#include "codepage.h"

namespace port_files {

bool widen(const char *text, WidePath *wide) {
    if (text == nullptr) return false;
    return MultiByteToWideChar(CP_ACP, 0, text, -1, wide->text, path_limit) != 0;
}

}  // namespace port_files
