// _makepath and _splitpath, one implementation for narrow and wide text.
#include "path_crt.h"

namespace {

constexpr size_t part_limit = 259;  // characters of one part, before its 0

template <typename Char>
bool is_separator(Char c) {
    return c == '\\' || c == '/';
}

template <typename Char>
Char *copy_text(Char *out, const Char *text) {
    while (*text != 0) *out++ = *text++;
    return out;
}

template <typename Char>
void make_path(Char *path, const Char *dir, const Char *fname, const Char *ext) {
    if (path == nullptr) return;
    Char *out = path;
    if (dir != nullptr && dir[0] != 0) {
        out = copy_text(out, dir);
        if (!is_separator(out[-1])) *out++ = '\\';
    }
    if (fname != nullptr) out = copy_text(out, fname);
    if (ext != nullptr && ext[0] != 0 && ext[0] != '.') *out++ = '.';
    if (ext != nullptr) out = copy_text(out, ext);
    *out = 0;
}

// Copies [begin, end) into out, at most part_limit characters, and a 0.
template <typename Char>
void put_part(Char *out, const Char *begin, const Char *end) {
    if (out == nullptr) return;
    size_t i = 0;
    for (; begin + i < end && i < part_limit; ++i) out[i] = begin[i];
    out[i] = 0;
}

template <typename Char>
void split_path(const Char *path, Char *drive, Char *dir, Char *fname, Char *ext) {
    if (drive != nullptr) drive[0] = 0;
    const Char empty[1] = {0};
    if (path == nullptr) path = empty;  // nothing to split: every part empty
    const Char *name_start = path;
    const Char *last_dot = nullptr;
    const Char *end = path;
    for (; *end != 0; ++end) {
        if (is_separator(*end))
            name_start = end + 1;
        else if (*end == '.')
            last_dot = end;
    }
    if (last_dot != nullptr && last_dot < name_start) last_dot = nullptr;
    const Char *name_end = last_dot != nullptr ? last_dot : end;
    put_part(dir, path, name_start);
    put_part(fname, name_start, name_end);
    put_part(ext, name_end, end);
}

}  // namespace

void _makepath(char *path, const char *, const char *dir, const char *fname, const char *ext) {
    make_path(path, dir, fname, ext);
}

void _wmakepath(WCHAR *path, const WCHAR *, const WCHAR *dir, const WCHAR *fname,
                const WCHAR *ext) {
    make_path(path, dir, fname, ext);
}

void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext) {
    split_path(path, drive, dir, fname, ext);
}

void _wsplitpath(const WCHAR *path, WCHAR *drive, WCHAR *dir, WCHAR *fname, WCHAR *ext) {
    split_path(path, drive, dir, fname, ext);
}
