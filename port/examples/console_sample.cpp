// A Windows CE console program written against the port library's exports:
// it draws a framed screen in colours, shows the local time, echoes the keys
// typed and logs each in a scrolling box, and ends cleanly when Ctrl-C runs
// its SIGINT handler. On a terminal the core-library layer's terminal
// console shows it; run it under qemu-arm (see port/README.md).
#include "consoleapi.h"
#include "signalapi.h"
#include "time_crt.h"

// The port library's signal export (the host's <signal.h> is not used: its
// declaration of the same name has the host's types).
crt::SignalHandler port_signal(int number, crt::SignalHandler handler) __asm__("signal");

namespace {

// Colours: white on blue inside, bright cyan frame, yellow time, bright green keys.
constexpr WORD kInside = 0x1F, kFrame = 0x1B, kTime = 0x1E, kKeys = 0x1A, kLog = 0x17, kHelp = 0x13;
constexpr WORD kGoodbye = 0x1E;

volatile int interrupted = 0;

// Runs on the main thread, between two of its instructions: it only notes
// the request; the main loop ends the program.
void OnInterrupt(int) { interrupted = 1; }

struct Screen {
    HANDLE out;
    SHORT width, height;  // the frame's size: the terminal's, less the last line
};

size_t Length(const char *text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

void Put(const Screen &screen, SHORT x, SHORT y, const char *text, WORD attribute) {
    DWORD done;
    const DWORD length = DWORD(Length(text));
    WriteConsoleOutputCharacterA(screen.out, text, length, COORD{x, y}, &done);
    FillConsoleOutputAttribute(screen.out, attribute, length, COORD{x, y}, &done);
}

void PutWide(const Screen &screen, SHORT x, SHORT y, WCHAR character, WORD attribute) {
    DWORD done;
    WriteConsoleOutputCharacterW(screen.out, &character, 1, COORD{x, y}, &done);
    FillConsoleOutputAttribute(screen.out, attribute, 1, COORD{x, y}, &done);
}

void Line(const Screen &screen, SHORT y, WCHAR left, WCHAR middle, WCHAR right, WORD attribute) {
    DWORD done;
    PutWide(screen, 0, y, left, attribute);
    FillConsoleOutputCharacterW(screen.out, middle, DWORD(screen.width - 2), COORD{1, y}, &done);
    FillConsoleOutputAttribute(screen.out, attribute, DWORD(screen.width - 2), COORD{1, y}, &done);
    PutWide(screen, SHORT(screen.width - 1), y, right, attribute);
}

// Rows of the screen.
SHORT TimeRow() { return 2; }
SHORT KeysRow() { return 4; }
SHORT LogTitleRow() { return 6; }
SHORT LogTop() { return 7; }
SHORT LogBottom(const Screen &screen) { return SHORT(screen.height - 4); }
SHORT HelpRow(const Screen &screen) { return SHORT(screen.height - 2); }

void DrawFrame(const Screen &screen) {
    DWORD done;
    const DWORD cells = DWORD(screen.width) * DWORD(screen.height);
    FillConsoleOutputCharacterW(screen.out, ' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(screen.out, kInside, cells, COORD{0, 0}, &done);
    Line(screen, 0, 0x2554, 0x2550, 0x2557, kFrame);  // double-line corners and edge
    for (SHORT y = 1; y < screen.height - 1; ++y) {
        PutWide(screen, 0, y, 0x2551, kFrame);
        PutWide(screen, SHORT(screen.width - 1), y, 0x2551, kFrame);
    }
    Line(screen, SHORT(screen.height - 1), 0x255A, 0x2550, 0x255D, kFrame);
    Line(screen, LogTitleRow(), 0x255F, 0x2500, 0x2562, kFrame);
    Put(screen, 3, 0, " Windows CE console sample ", kFrame);
    Put(screen, 3, LogTitleRow(), " Key log ", kFrame);
    Put(screen, 3, KeysRow(), "Keys: ", kInside);
    Put(screen, 3, HelpRow(screen),
        "Type to echo keys; Backspace erases, Enter clears; Ctrl-C ends.", kHelp);
}

void ShowTime(const Screen &screen) {
    const crt_time_t now = crt_time(nullptr);
    char line[64] = "Local time: ";
    const char *text = crt_asctime(crt_localtime(&now));  // 24 characters and a line feed
    size_t length = Length(line);
    for (size_t index = 0; index < 24 && text[index] != 0; ++index) line[length++] = text[index];
    line[length] = 0;
    Put(screen, 3, TimeRow(), line, kTime);
}

// The echo line: the typed text at the cursor, written as console text.
struct Echo {
    char text[60];
    size_t length;
};

void ShowEcho(const Screen &screen, const Echo &echo) {
    DWORD done;
    const COORD start = {9, KeysRow()};
    FillConsoleOutputCharacterA(screen.out, ' ', DWORD(sizeof echo.text), start, &done);
    SetConsoleCursorPosition(screen.out, start);
    SetConsoleTextAttribute(screen.out, kKeys);
    WriteConsoleA(screen.out, echo.text, DWORD(echo.length), &done, nullptr);
}

void Edit(Echo &echo, const KEY_EVENT_RECORD &key) {
    const unsigned char character = static_cast<unsigned char>(key.uChar.AsciiChar);
    if (character == '\b') {
        if (echo.length > 0) --echo.length;
    } else if (character == '\r') {
        echo.length = 0;
    } else if (character >= 0x20 && character != 0x7F && echo.length < sizeof echo.text) {
        echo.text[echo.length++] = static_cast<char>(character);
    }
}

void Hex(char *out, unsigned value) {
    const char digits[] = "0123456789ABCDEF";
    out[0] = '0', out[1] = 'x', out[2] = digits[(value >> 4) & 15], out[3] = digits[value & 15],
    out[4] = 0;
}

// One line per key in the log box; the box scrolls up to make room.
void LogKey(const Screen &screen, const KEY_EVENT_RECORD &key) {
    const SMALL_RECT box = {2, LogTop(), SHORT(screen.width - 3), LogBottom(screen)};
    const SMALL_RECT below_top = {2, SHORT(LogTop() + 1), SHORT(screen.width - 3),
                                  LogBottom(screen)};
    CHAR_INFO blank;
    blank.Char.UnicodeChar = ' ';
    blank.Attributes = kLog;
    ScrollConsoleScreenBufferA(screen.out, &below_top, &box, COORD{2, LogTop()}, &blank);
    const unsigned char character = static_cast<unsigned char>(key.uChar.AsciiChar);
    const bool shown = character >= 0x20 && character < 0x7F;
    char line[48] = "(no text)  virtual key ";
    if (shown)
        line[0] = 'k', line[1] = 'e', line[2] = 'y', line[3] = ' ', line[4] = '\'',
        line[5] = static_cast<char>(character), line[6] = '\'', line[7] = line[8] = ' ';
    Hex(line + Length(line), key.wVirtualKeyCode);
    Put(screen, 3, LogBottom(screen), line, kLog);
}

void Run(const Screen &screen, HANDLE in) {
    Echo echo = {{0}, 0};
    ShowEcho(screen, echo);
    while (!interrupted) {
        INPUT_RECORD records[16];
        DWORD count = 0;
        if (!ReadConsoleInputA(in, records, 16, &count)) return;
        for (DWORD index = 0; index < count; ++index) {
            if (records[index].EventType != KEY_EVENT || !records[index].Event.KeyEvent.bKeyDown)
                continue;
            Edit(echo, records[index].Event.KeyEvent);
            LogKey(screen, records[index].Event.KeyEvent);
            ShowTime(screen);
            ShowEcho(screen, echo);
        }
    }
}

}  // namespace

int main() {
    __consoleinit();  // the platform's start-up code of a console program does this
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), in = GetStdHandle(STD_INPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO information;
    if (!GetConsoleScreenBufferInfo(out, &information) || information.dwSize.X < 72 ||
        information.dwSize.Y < 14) {
        const char message[] = "The sample needs a console of at least 72 x 14 cells.\n";
        DWORD done;
        WriteConsoleA(out, message, DWORD(sizeof message - 1), &done, nullptr);
        __consoleexit();
        return 1;
    }
    const Screen screen = {out, information.dwSize.X, SHORT(information.dwSize.Y - 1)};
    port_signal(crt::kSigInt, OnInterrupt);
    SetConsoleTitleA("Windows CE console sample");
    const CONSOLE_CURSOR_INFO cursor = {25, TRUE};
    SetConsoleCursorInfo(out, &cursor);
    DrawFrame(screen);
    ShowTime(screen);
    Run(screen, in);
    Put(screen, 3, HelpRow(screen),
        "Ctrl-C: the SIGINT handler ran on the main thread. Goodbye.    ", kGoodbye);
    __consoleexit();
    return 0;
}
