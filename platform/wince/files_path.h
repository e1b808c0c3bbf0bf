// Platform paths on the host: "\" separators become "/", wide text UTF-8;
// host errors become platform error codes.
#pragma once
#include <string>
#include "win32types.h"

namespace wince_files {

// The UTF-8 form of wide text (empty for null).
std::string utf8_of(LPCWSTR text);
std::string host_path(LPCWSTR path);
// Sets the platform's last-error value from a host errno value.
void set_error_from_host(int host_errno);

}  // namespace wince_files
