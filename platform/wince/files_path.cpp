/*
 * Turns wide platform paths into UTF-8 host paths, and host errno values into platform error codes
 * through a fixed table.
 */
#include "files_path.h"
#include <cerrno>
#include <vector>
#include "codepage.h"
#include "files_api.h"

namespace wince_files {

namespace {

struct ErrorPair {
    int host;
    DWORD platform;
};

const ErrorPair error_pairs[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EBADF, ERROR_INVALID_HANDLE},
};

}  // namespace

std::string utf8_of(LPCWSTR text) {
    if (text == nullptr) return std::string();
    // A count of -1 includes the closing 0, so a two-letter ASCII name needs 3 bytes and an empty
    // one 1; 0 therefore means failure.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::vector<char> narrow((size_t)size);
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    return std::string(narrow.data());
}

std::string host_path(LPCWSTR path) {
    std::string text = utf8_of(path);
    // Bytes can be swapped one by one because UTF-8 uses only values from 0x80 up inside longer
    // sequences, so a backslash byte is always a real separator.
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
    // An errno outside the table, such as EIO, ends up here.
    SetLastError(ERROR_INVALID_PARAMETER);
}

}  // namespace wince_files
