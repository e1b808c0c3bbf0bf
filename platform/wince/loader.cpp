#include "loader.h"

#include <dlfcn.h>

#include <vector>

#include "codepage.h"
#include "lasterror.h"

extern "C" HMODULE LoadLibraryW(LPCWSTR path) {
  int size = path == nullptr ? 0 : WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::vector<char> narrow(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow.data(), size, nullptr, nullptr);
  // Local binding keeps the exports out of the program's global name space.
  void *module = dlopen(narrow.data(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

extern "C" FARPROC GetProcAddressA(HMODULE module, LPCSTR name) {
  void *symbol = module != nullptr && name != nullptr ? dlsym(module, name) : nullptr;
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

extern "C" BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr || dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
