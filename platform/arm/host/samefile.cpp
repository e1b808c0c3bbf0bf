#include "samefile.h"

#include <sys/stat.h>

namespace {

bool sameinode(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool samefile(const char *a, const char *b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sameinode(sa, sb);
}

bool descriptorisfile(int descriptor, const char *name) {
    struct stat sd, sn;
    return fstat(descriptor, &sd) == 0 && stat(name, &sn) == 0 && sameinode(sd, sn);
}
