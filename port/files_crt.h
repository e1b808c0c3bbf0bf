// Temporary names, renaming and deletion in the port library. rename and
// remove are also names of the host's C library: the C++ names carry a
// crt_ prefix and the assembler label gives the exported name.
#pragma once
#include "win32types.h"

extern "C" {
char *_mktemp(char *name_template);
WCHAR *_wmktemp(WCHAR *name_template);
int _wrename(const WCHAR *old_name, const WCHAR *new_name);
int _wremove(const WCHAR *path);
int _unlink(const char *path);
int _wunlink(const WCHAR *path);
}
int crt_rename(const char *old_name, const char *new_name) __asm__("rename");
int crt_remove(const char *path) __asm__("remove");
