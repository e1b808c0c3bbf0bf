// Core-library file services (attributes, move, delete) and the general
// services of the layer that the file, time and process code relies on
// (last-error value, wide and narrow conversion).
#pragma once
#include "win32types.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_FILENAME_EXCED_RANGE 206u

#define CP_ACP 0u

extern "C" {
DWORD GetFileAttributesW(LPCWSTR path);
// Fails with ERROR_ALREADY_EXISTS when the new path exists.
BOOL MoveFileW(LPCWSTR old_path, LPCWSTR new_path);
BOOL DeleteFileW(LPCWSTR path);

DWORD GetLastError(void);
void SetLastError(DWORD error);
// Both return the characters written including the terminating 0 (when
// count is -1), or 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int count,
                        LPWSTR wide, int wide_size);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int count,
                        LPSTR text, int text_size, LPCSTR default_char,
                        BOOL *used_default);
}
