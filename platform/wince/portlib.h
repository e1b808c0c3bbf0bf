// How the tests reach the port library: they load it as a program of the
// platform does and look its exports up by name. QEL_PORT_LIBRARY is the path
// of the built library (set by port/CMakeLists.txt for every test).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codepage.h"
#include "consoleselect.h"
#include "loader.h"

namespace wce {

// Loading the library also keeps the tests on the console driver double,
// which they script, when they run on a terminal.
inline HMODULE PortLibrary() {
    static HMODULE module = [] {
        UseConsoleDriverDouble();
        const char *path = QEL_PORT_LIBRARY;
        int size = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
        std::vector<WCHAR> wide(static_cast<size_t>(size > 0 ? size : 1));
        MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), size);
        HMODULE loaded = LoadLibraryW(wide.data());
        if (loaded == nullptr) {
            std::fprintf(stderr, "cannot load the port library %s\n", path);
            std::exit(2);
        }
        return loaded;
    }();
    return module;
}

// The export `name` of the port library as a function of type Fn; ends the
// test program when the library lacks it.
template <typename Fn>
Fn PortExport(const char *name) {
    FARPROC procedure = GetProcAddressA(PortLibrary(), name);
    if (procedure == nullptr) {
        std::fprintf(stderr, "the port library lacks the export %s\n", name);
        std::exit(2);
    }
    return reinterpret_cast<Fn>(procedure);
}

}  // namespace wce

// The export of that name, typed by the declaration in the port's headers.
#define PORT_EXPORT(name) (wce::PortExport<decltype(&name)>(#name))
