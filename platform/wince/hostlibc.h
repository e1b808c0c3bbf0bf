// Reaching the host C library from the layer. The port library exports names
// that the host C library also defines (time, signal, rename, getenv, ...);
// the layer looks such functions up in the host C library itself, so that it
// never calls back into the port library, however a program has loaded it.
#pragma once

namespace wce {

// Address of the host C library's own definition of `name`. Ends the process
// with a message when the host library has no such function.
void *HostLibcSymbol(const char *name);

template <typename Fn>
Fn HostLibc(const char *name) {
    return reinterpret_cast<Fn>(HostLibcSymbol(name));
}

}  // namespace wce
