// UTF-8 <-> UTF-16 text conversion of the layer: host paths and command
// lines are UTF-8, the platform's wide text is UTF-16.
#pragma once
#include <string>
#include "win32types.h"

namespace wince_files {

// Appends the UTF-8 form of count code units (count < 0: up to the 0).
void utf8_append(std::string *out, LPCWSTR wide, int count);
// Appends the UTF-16 form of count bytes (count < 0: up to the 0).
// Bytes that are not valid UTF-8 each become U+FFFD.
void utf16_append(std::u16string *out, LPCSTR text, int count);

}  // namespace wince_files
