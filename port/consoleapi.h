// The console exports of the port library.
#pragma once
#include "consoletypes.h"

extern "C" {
// Exports that do not reach the console driver.
HANDLE GetStdHandle(DWORD which);
// Fails on every call with ERROR_CALL_NOT_IMPLEMENTED, so the standard streams cannot be
// redirected through it.
BOOL SetStdHandle(DWORD which, HANDLE handle);
BOOL AllocConsole(void);
BOOL FreeConsole(void);
// The code page is accepted and dropped: the result is TRUE for any value, and GetConsoleCP goes
// on reporting GetACP().
BOOL SetConsoleCP(UINT code_page);
BOOL SetConsoleOutputCP(UINT code_page);
UINT GetConsoleCP(void);
UINT GetConsoleOutputCP(void);

// Input.
BOOL PeekConsoleInputA(HANDLE console, INPUT_RECORD *records, DWORD count, LPDWORD events_read);
// Peeking leaves the events queued, so a later read still returns them. On failure the count is
// set to 0, and a null events_read is accepted.
BOOL PeekConsoleInputW(HANDLE console, INPUT_RECORD *records, DWORD count, LPDWORD events_read);
// The count here and in the other record calls is a number of INPUT_RECORD entries, not of bytes.
BOOL ReadConsoleInputA(HANDLE console, INPUT_RECORD *records, DWORD count, LPDWORD events_read);
BOOL ReadConsoleInputW(HANDLE console, INPUT_RECORD *records, DWORD count, LPDWORD events_read);
BOOL WriteConsoleInputA(HANDLE console, const INPUT_RECORD *records, DWORD count,
                        LPDWORD events_written);
BOOL WriteConsoleInputW(HANDLE console, const INPUT_RECORD *records, DWORD count,
                        LPDWORD events_written);
BOOL GetNumberOfConsoleInputEvents(HANDLE console, LPDWORD count);
BOOL FlushConsoleInputBuffer(HANDLE console);
BOOL ReadConsoleA(HANDLE console, LPVOID buffer, DWORD count, LPDWORD count_read, LPVOID reserved);
// The reserved argument is ignored, here as in the narrow read and in both WriteConsole calls.
BOOL ReadConsoleW(HANDLE console, LPVOID buffer, DWORD count, LPDWORD count_read, LPVOID reserved);

// Output blocks, runs and fills.
BOOL ReadConsoleOutputA(HANDLE console, CHAR_INFO *buffer, COORD buffer_size, COORD buffer_coord,
                        SMALL_RECT *region);
// The A and W forms of the block calls send the same request, so choosing one over the other
// changes nothing in how CHAR_INFO cells are treated.
BOOL ReadConsoleOutputW(HANDLE console, CHAR_INFO *buffer, COORD buffer_size, COORD buffer_coord,
                        SMALL_RECT *region);
BOOL WriteConsoleOutputA(HANDLE console, const CHAR_INFO *buffer, COORD buffer_size,
                         COORD buffer_coord, SMALL_RECT *region);
BOOL WriteConsoleOutputW(HANDLE console, const CHAR_INFO *buffer, COORD buffer_size,
                         COORD buffer_coord, SMALL_RECT *region);
BOOL ReadConsoleOutputCharacterA(HANDLE console, LPSTR characters, DWORD length, COORD start,
                                 LPDWORD count_read);
// Run calls start at one cell and take a length instead of a rectangle; the number of cells
// handled comes back through the last argument.
BOOL ReadConsoleOutputCharacterW(HANDLE console, LPWSTR characters, DWORD length, COORD start,
                                 LPDWORD count_read);
BOOL ReadConsoleOutputAttribute(HANDLE console, WORD *attributes, DWORD length, COORD start,
                                LPDWORD count_read);
BOOL WriteConsoleOutputCharacterA(HANDLE console, LPCSTR characters, DWORD length, COORD start,
                                  LPDWORD count_written);
BOOL WriteConsoleOutputCharacterW(HANDLE console, LPCWSTR characters, DWORD length, COORD start,
                                  LPDWORD count_written);
BOOL WriteConsoleOutputAttribute(HANDLE console, const WORD *attributes, DWORD length, COORD start,
                                 LPDWORD count_written);
// The narrow fill character is sign-extended before it is sent, so codes from 0x80 up reach the
// driver with a high byte of 0xFF.
BOOL FillConsoleOutputCharacterA(HANDLE console, CHAR character, DWORD length, COORD start,
                                 LPDWORD count_written);
BOOL FillConsoleOutputCharacterW(HANDLE console, WCHAR character, DWORD length, COORD start,
                                 LPDWORD count_written);
BOOL FillConsoleOutputAttribute(HANDLE console, WORD attribute, DWORD length, COORD start,
                                LPDWORD count_written);
BOOL ScrollConsoleScreenBufferA(HANDLE console, const SMALL_RECT *scroll, const SMALL_RECT *clip,
                                COORD destination, const CHAR_INFO *fill);
BOOL ScrollConsoleScreenBufferW(HANDLE console, const SMALL_RECT *scroll, const SMALL_RECT *clip,
                                COORD destination, const CHAR_INFO *fill);
BOOL WriteConsoleA(HANDLE console, const void *characters, DWORD count, LPDWORD count_written,
                   LPVOID reserved);
BOOL WriteConsoleW(HANDLE console, const void *characters, DWORD count, LPDWORD count_written,
                   LPVOID reserved);

// Modes, cursor, window and screen buffer.
BOOL GetConsoleMode(HANDLE console, LPDWORD mode);
BOOL SetConsoleMode(HANDLE console, DWORD mode);
BOOL GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO *information);
// There is no separate failure result: a size of 0 by 0 is what remains when the request writes
// nothing.
COORD GetLargestConsoleWindowSize(HANDLE console);
BOOL GetConsoleCursorInfo(HANDLE console, CONSOLE_CURSOR_INFO *information);
BOOL SetConsoleCursorInfo(HANDLE console, const CONSOLE_CURSOR_INFO *information);
BOOL SetConsoleCursorPosition(HANDLE console, COORD position);
BOOL SetConsoleActiveScreenBuffer(HANDLE console);
BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size);
// The absolute argument has no effect, so the rectangle is sent as it stands in either case.
BOOL SetConsoleWindowInfo(HANDLE console, BOOL absolute, const SMALL_RECT *window);
BOOL SetConsoleTextAttribute(HANDLE console, WORD attribute);
// Failure is INVALID_HANDLE_VALUE, not null. On success the caller owns the new handle and has to
// close it.
HANDLE CreateConsoleScreenBuffer(DWORD access, DWORD share, LPVOID security, DWORD flags,
                                 LPVOID data);

// Exports that open the console device themselves.
BOOL GetNumberOfConsoleMouseButtons(LPDWORD buttons);
BOOL GenerateConsoleCtrlEvent(DWORD event, DWORD process_group);
BOOL SetConsoleTitleW(LPCWSTR title);
BOOL SetConsoleTitleA(LPCSTR title);
// Returns the size that the request reports, or 0 when the device does not open or the request
// fails.
DWORD GetConsoleTitleW(LPWSTR title, DWORD size);
DWORD GetConsoleTitleA(LPSTR title, DWORD size);

// Control handlers and start-up.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
// TRUE means only that the thread was started; whether a handler accepted the event is not
// reported.
BOOL ConsoleControlHandlerThread(DWORD event);
// Has to run before _kbhit, the title calls and CreateConsoleScreenBuffer, which use the input
// handle or device name it stores. A repeated call refreshes both without adding a second default
// handler.
void __consoleinit(void);
// Does nothing: handlers and stored handles stay as they are.
void __consoleexit(void);

// Run-time routines.
int _kbhit(void);
int _isatty(int handle);
}
