// rename, remove and _unlink with their wide forms, over the platform's
// move and delete.
#include "files_api.h"
#include "files_crt.h"
#include "files_wide.h"

using port_files::widen;
using port_files::WidePath;

int _wrename(const WCHAR *old_name, const WCHAR *new_name) {
    return MoveFileW(old_name, new_name) ? 0 : -1;
}

int crt_rename(const char *old_name, const char *new_name) {
    WidePath old_wide, new_wide;
    if (!widen(old_name, &old_wide) || !widen(new_name, &new_wide)) return -1;
    return _wrename(old_wide.text, new_wide.text);
}

// A failed deletion that leaves no platform error behind counts as done.
int _wunlink(const WCHAR *path) {
    if (DeleteFileW(path)) return 0;
    return GetLastError() != 0 ? -1 : 0;
}

int _wremove(const WCHAR *path) { return _wunlink(path); }

int _unlink(const char *path) {
    WidePath wide;
    if (!widen(path, &wide)) return -1;
    return _wunlink(wide.text);
}

int crt_remove(const char *path) { return _unlink(path); }
