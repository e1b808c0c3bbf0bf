// File attributes, move and delete on host files. Only calls whose names
// the port library does not export are used (stat, renameat, unlinkat), so
// none of them comes back into the library.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "files_api.h"
#include "files_path.h"

using wince_files::host_path;
using wince_files::set_error_from_host;

namespace {

bool path_given(LPCWSTR path) {
    if (path != nullptr && path[0] != 0) return true;
    SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
    return false;
}

}  // namespace

DWORD GetFileAttributesW(LPCWSTR path) {
    if (!path_given(path)) return INVALID_FILE_ATTRIBUTES;
    struct stat info;
    if (stat(host_path(path).c_str(), &info) != 0) {
        set_error_from_host(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL MoveFileW(LPCWSTR old_path, LPCWSTR new_path) {
    if (!path_given(old_path) || !path_given(new_path)) return FALSE;
    const std::string from = host_path(old_path), to = host_path(new_path);
    struct stat info;
    if (lstat(to.c_str(), &info) == 0) {  // the platform never replaces a file
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (renameat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) != 0) {
        set_error_from_host(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    if (!path_given(path)) return FALSE;
    if (unlinkat(AT_FDCWD, host_path(path).c_str(), 0) != 0) {
        set_error_from_host(errno);
        return FALSE;
    }
    return TRUE;
}
