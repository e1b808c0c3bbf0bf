#include "hostlibc.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace wce {

namespace {

void Die(const char *what, const char *name) {
    // Plain write: this runs when the host library cannot be trusted to be found.
    const char *parts[] = {"wince: ", what, " ", name, "\n"};
    for (const char *part : parts) {
        ssize_t ignored = write(2, part, std::strlen(part));
        (void)ignored;
    }
    _exit(127);
}

void *HostLibcHandle() {
    // The C library is always loaded; RTLD_NOLOAD only hands out its handle.
    static void *handle = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) Die("cannot reach the host C library for", "libc.so.6");
    return handle;
}

}  // namespace

void *HostLibcSymbol(const char *name) {
    void *symbol = dlsym(HostLibcHandle(), name);
    if (symbol == nullptr) Die("the host C library lacks", name);
    return symbol;
}

}  // namespace wce
