// Records of the Win32 console interface, as the port library's console
// exports take them. All are little-endian with the platform's packing.
#pragma once
#include "win32types.h"

#define STD_INPUT_HANDLE  ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE  ((DWORD)-12)

#define KEY_EVENT                0x0001
#define MOUSE_EVENT              0x0002
#define WINDOW_BUFFER_SIZE_EVENT 0x0004
#define MENU_EVENT               0x0008
#define FOCUS_EVENT              0x0010

#define CTRL_C_EVENT     0
#define CTRL_BREAK_EVENT 1

struct COORD {
    SHORT X;
    SHORT Y;
};

struct SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
};

struct CHAR_INFO {
    union {
        WCHAR UnicodeChar;
        CHAR AsciiChar;
    } Char;
    WORD Attributes;
};

struct KEY_EVENT_RECORD {
    BOOL bKeyDown;
    WORD wRepeatCount;
    WORD wVirtualKeyCode;
    WORD wVirtualScanCode;
    union {
        WCHAR UnicodeChar;
        CHAR AsciiChar;
    } uChar;
    DWORD dwControlKeyState;
};

struct MOUSE_EVENT_RECORD {
    COORD dwMousePosition;
    DWORD dwButtonState;
    DWORD dwControlKeyState;
    DWORD dwEventFlags;
};

struct WINDOW_BUFFER_SIZE_RECORD {
    COORD dwSize;
};

struct MENU_EVENT_RECORD {
    UINT dwCommandId;
};

struct FOCUS_EVENT_RECORD {
    BOOL bSetFocus;
};

// 20 bytes: the event type at offset 0, the event at offset 4.
struct INPUT_RECORD {
    WORD EventType;
    union {
        KEY_EVENT_RECORD KeyEvent;
        MOUSE_EVENT_RECORD MouseEvent;
        WINDOW_BUFFER_SIZE_RECORD WindowBufferSizeEvent;
        MENU_EVENT_RECORD MenuEvent;
        FOCUS_EVENT_RECORD FocusEvent;
    } Event;
};

struct CONSOLE_CURSOR_INFO {
    DWORD dwSize;
    BOOL bVisible;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};

// A console control handler: non-zero when it has handled the event.
typedef BOOL (*PHANDLER_ROUTINE)(DWORD event);

static_assert(sizeof(COORD) == 4, "a coordinate is two 16-bit values");
static_assert(sizeof(SMALL_RECT) == 8, "a rectangle is 8 bytes");
static_assert(sizeof(CHAR_INFO) == 4, "a cell is 4 bytes");
static_assert(sizeof(INPUT_RECORD) == 20, "an input record is 20 bytes");
static_assert(offsetof(INPUT_RECORD, Event) == 4, "the event follows the type at offset 4");
static_assert(sizeof(CONSOLE_CURSOR_INFO) == 8, "cursor information is 8 bytes");
static_assert(sizeof(CONSOLE_SCREEN_BUFFER_INFO) == 22, "screen-buffer information is 22 bytes");
