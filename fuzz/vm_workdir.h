// The folder of the files that VM programs make ("fopen", "dummyprint") when
// a fuzz target runs them: a private temporary folder, which the targets
// give the machine to keep its files in, empty before every run (so that no
// run sees a file of another) and removed at the end.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>

namespace vm_workdir {

// Removes every file of the folder (VM code makes no folders).
inline void empty_folder(const char *dir) {
    DIR *d = opendir(dir);
    if (!d) std::abort();
    while (dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
}

// The folder; the first call makes it.
inline const char *path() {
    static char dir[] = "/tmp/qel-fuzz.XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(dir)) std::abort();
        std::atexit([] {
            empty_folder(dir);
            rmdir(dir);
        });
        return true;
    }();
    (void)made;
    return dir;
}

// Empties the folder through a stream on it that stays open: read again
// from its start, it allocates nothing (opening one takes a large buffer).
inline void empty() {
    static DIR *const kept = opendir(path());
    if (!kept) std::abort();
    rewinddir(kept);
    while (dirent *e = readdir(kept))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            unlinkat(dirfd(kept), e->d_name, 0);
}

}  // namespace vm_workdir
