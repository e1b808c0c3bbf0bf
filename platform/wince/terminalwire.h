// Helpers of the terminal console's requests: failing with a last error,
// the caller's buffers as the wire gives them, and code page 1252 text.
#pragma once
#include <vector>

#include "codepage.h"
#include "lasterror.h"
#include "win32types.h"

namespace wce {
namespace terminal {

inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The caller's memory at a pointer of the wire.
template <typename T>
T *At(DWORD wire_pointer) {
    return reinterpret_cast<T *>(static_cast<uintptr_t>(wire_pointer));
}

// A buffer that holds a T.
template <typename T>
bool Fits(LPVOID buffer, DWORD size) {
    return buffer != nullptr && size >= sizeof(T);
}

inline WCHAR WideOf(char narrow) {
    WCHAR wide = '?';
    MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1);
    return wide;
}

inline char NarrowOf(WCHAR wide) {
    char narrow = '?';
    if (WideCharToMultiByte(CP_ACP, 0, &wide, 1, &narrow, 1, "?", nullptr) != 1) narrow = '?';
    return narrow;
}

inline std::vector<WCHAR> WideText(const void *characters, size_t count, bool wide) {
    std::vector<WCHAR> text(count);
    for (size_t index = 0; index < count; ++index)
        text[index] = wide ? static_cast<const WCHAR *>(characters)[index]
                           : WideOf(static_cast<const char *>(characters)[index]);
    return text;
}

}  // namespace terminal
}  // namespace wce
