#include "files_path.h"
#include <cerrno>
#include "files_api.h"
#include "files_utf.h"

namespace wince_files {

namespace {

struct ErrorPair {
  int host;
  DWORD platform;
};

const ErrorPair error_pairs[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},   {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},    {EROFS, ERROR_ACCESS_DENIED},
    {EBUSY, ERROR_SHARING_VIOLATION}, {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EEXIST, ERROR_ALREADY_EXISTS},   {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}, {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EBADF, ERROR_INVALID_HANDLE},
};

}  // namespace

std::string host_path(LPCWSTR path) {
  std::string text;
  utf8_append(&text, path, -1);
  for (char &c : text)
    if (c == '\\') c = '/';
  return text;
}

void set_error_from_host(int host_errno) {
  for (const ErrorPair &pair : error_pairs) {
    if (pair.host == host_errno) {
      SetLastError(pair.platform);
      return;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
}

}  // namespace wince_files
