#include "same_file.h"

#include <sys/stat.h>

#include <cstring>

namespace {

// The folder part of path ("." when it has none) into buf, and the name
// after it; false when the folder's name does not fit.
bool split(const char *path, char *buf, size_t size, const char **name) {
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        *name = path;
        std::strcpy(buf, ".");
        return true;
    }
    *name = slash + 1;
    size_t n = slash == path ? 1 : (size_t)(slash - path);
    if (n >= size) return false;
    std::memcpy(buf, path, n);
    buf[n] = 0;
    return true;
}

bool same_inode(const struct stat &x, const struct stat &y) {
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Neither name reaches a file: the same name in the same folder.
bool same_place(const char *a, const char *b) {
    char dir_a[4096], dir_b[4096];
    const char *name_a, *name_b;
    if (!split(a, dir_a, sizeof dir_a, &name_a) || !split(b, dir_b, sizeof dir_b, &name_b))
        return std::strcmp(a, b) == 0;
    struct stat sa, sb;
    if (std::strcmp(name_a, name_b) != 0) return false;
    if (stat(dir_a, &sa) != 0 || stat(dir_b, &sb) != 0) return std::strcmp(dir_a, dir_b) == 0;
    return same_inode(sa, sb);
}

}  // namespace

file_identity identify_file(const char *name) {
    struct stat st;
    if (stat(name, &st) != 0) return {name, false, false, 0, 0};
    return {name, true, S_ISREG(st.st_mode), st.st_dev, st.st_ino};
}

bool same_file(const file_identity &a, const file_identity &b) {
    // A device, a pipe or a folder is not overwritten: writing to it twice
    // (two outputs on /dev/null) destroys nothing.
    if (a.exists && b.exists) return a.regular && a.device == b.device && a.inode == b.inode;
    if (a.exists || b.exists) return false;
    return same_place(a.name, b.name);
}

bool same_file(const char *a, const char *b) {
    return same_file(identify_file(a), identify_file(b));
}

bool same_file_descriptor(int descriptor, const char *name) {
    struct stat sd, sn;
    return fstat(descriptor, &sd) == 0 && stat(name, &sn) == 0 && S_ISREG(sd.st_mode) &&
           same_inode(sd, sn);
}
