// File-name building and splitting of the port library (platform paths,
// "\" as separator; "/" is taken as a separator too).
#pragma once
#include "win32types.h"

extern "C" {
void _makepath(char *path, const char *drive, const char *dir, const char *fname, const char *ext);
void _wmakepath(WCHAR *path, const WCHAR *drive, const WCHAR *dir, const WCHAR *fname,
                const WCHAR *ext);
// Each output needs room for 260 characters; a null output is skipped.
void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext);
void _wsplitpath(const WCHAR *path, WCHAR *drive, WCHAR *dir, WCHAR *fname, WCHAR *ext);
}
