/*
 * Loads shared libraries through dlopen and records each load in a list. LoadLibraryW appends the
 * module, FreeLibrary takes one entry out, and FindExport searches the list after the program's
 * global names. The list is needed because local binding hides a module's exports from a global
 * lookup. One lock guards the list, while dlopen and dlclose run outside it.
 */
#include "loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "codepage.h"
#include "lasterror.h"
#include "suspendguard.h"

namespace {

struct LoadedModules {
    std::mutex lock;
    std::vector<void *> modules;
};

LoadedModules &Loaded() {
    static LoadedModules *loaded =
        new LoadedModules;  // kept to the end: exit-time code may look up
    return *loaded;
}

}  // namespace

extern "C" HMODULE LoadLibraryW(LPCWSTR path) {
    int size = path == nullptr
                   ? 0
                   : WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::vector<char> narrow(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow.data(), size, nullptr, nullptr);
    // Local binding keeps the exports out of the program's global name space.
    void *module = dlopen(narrow.data(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    wce::SuspendGuard guard(Loaded().lock);
    // dlopen returns the same pointer for a library that is already loaded, so two loads give two
    // equal entries.
    Loaded().modules.push_back(module);
    return module;
}

extern "C" FARPROC GetProcAddressA(HMODULE module, LPCSTR name) {
    // The null check matters because dlsym can take a null handle as a request to search the
    // global names.
    void *symbol = module != nullptr && name != nullptr ? dlsym(module, name) : nullptr;
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

extern "C" BOOL FreeLibrary(HMODULE module) {
    if (module != nullptr) {
        wce::SuspendGuard guard(Loaded().lock);
        std::vector<void *> &modules = Loaded().modules;
        // Only one entry goes, so a library loaded twice stays searchable after its first release.
        auto found = std::find(modules.begin(), modules.end(), module);
        if (found != modules.end()) modules.erase(found);
    }
    if (module == nullptr || dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC wce::FindExport(const char *name) {
    void *symbol = dlsym(RTLD_DEFAULT, name);
    wce::SuspendGuard guard(Loaded().lock);
    // The loop is skipped when the global lookup succeeded; otherwise the earliest loaded library
    // with the name wins.
    for (size_t index = 0; symbol == nullptr && index < Loaded().modules.size(); ++index)
        symbol = dlsym(Loaded().modules[index], name);
    return reinterpret_cast<FARPROC>(symbol);
}
