// Wide and narrow conversion (stands in until the layer's own conversion
// services land): narrow text is taken as UTF-8.
#include <string>
#include "files_api.h"
#include "files_utf.h"

namespace {

// Copies converted text and, when the source was 0-terminated, a 0; a
// size of 0 asks only for the count needed.
template <typename Text, typename Out>
int deliver(const Text &converted, bool terminated, Out *out, int out_size) {
  const size_t needed = converted.size() + (terminated ? 1 : 0);
  if (out_size == 0) return (int)needed;
  if (out == nullptr || out_size < 0 || needed > (size_t)out_size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < converted.size(); ++i) out[i] = (Out)converted[i];
  if (terminated) out[converted.size()] = 0;
  return (int)needed;
}

}  // namespace

int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int count, LPWSTR wide, int wide_size) {
  if (text == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string converted;
  wince_files::utf16_append(&converted, text, count);
  return deliver(converted, count < 0, wide, wide_size);
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int count, LPSTR text, int text_size,
                        LPCSTR, BOOL *used_default) {
  if (wide == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (used_default != nullptr) *used_default = FALSE;
  std::string converted;
  wince_files::utf8_append(&converted, wide, count);
  return deliver(converted, count < 0, text, text_size);
}
