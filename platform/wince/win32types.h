// Basic Win32 types of the Windows CE platform, as the core-library layer and
// the port library above it use them. Records of one concern (console, time,
// processes) live in headers of their own beside this one.
#pragma once
#include <cstdint>
#include <cstddef>

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef char CHAR;
typedef wchar_t WCHAR_HOST;  // the host's wide character (4 bytes on Linux)
typedef uint16_t WCHAR;      // the platform's wide character: UTF-16 code unit
typedef void *HANDLE;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef DWORD *LPDWORD;
typedef CHAR *LPSTR;
typedef const CHAR *LPCSTR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;

#define TRUE                 1
#define FALSE                0
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define WINAPI
