// Core-library file services: attributes, move and delete.
#pragma once
#include "lasterror.h"
#include "win32types.h"

#define FILE_ATTRIBUTE_READONLY  0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL    0x00000080u
#define INVALID_FILE_ATTRIBUTES  0xFFFFFFFFu

// Error codes of the file services beyond those of lasterror.h.
#define ERROR_NOT_SAME_DEVICE      17
#define ERROR_SHARING_VIOLATION    32
#define ERROR_DIR_NOT_EMPTY        145
#define ERROR_FILENAME_EXCED_RANGE 206

extern "C" {
// INVALID_FILE_ATTRIBUTES with the last error set when there is no such file.
DWORD GetFileAttributesW(LPCWSTR path);
// Fails with ERROR_ALREADY_EXISTS when the new path exists.
BOOL MoveFileW(LPCWSTR old_path, LPCWSTR new_path);
BOOL DeleteFileW(LPCWSTR path);
}
