// The terminal console: keys from terminal bytes, colours as escape
// sequences, the screen buffer and its drawing, and the driver's requests on
// a pseudo-terminal, as a program on a real terminal would meet them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "consoleselect.h"
#include "handles.h"
#include "consolewire.h"
#include "lasterror.h"
#include "pseudoterminal.h"
#include "stdstreams.h"
#include "terminalconsole.h"
#include "terminalkeys.h"
#include "terminalscreen.h"
#include "threadctl.h"

namespace {

using wce::TerminalKey;

// Set during static initialisation, ahead of the test bodies. The comma expression drops what the
// call gives and yields true, so a test can assert on the constant.
const bool double_chosen = (wce::UseConsoleDriverDouble(), true);

// Decodes the bytes as a whole input with a decoder of its own, so no state passes between calls.
// Flush tells the decoder that nothing follows: the lone 0x1B of the table below must come out as
// Escape even though it could also have begun a longer sequence.
std::vector<TerminalKey> Keys(const std::string &bytes) {
    wce::KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.Feed(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), keys);
    decoder.Flush(keys);
    return keys;
}

TEST(TerminalKeys, BytesOfAKeyBecomeItsKeyEvent) {
    const DWORD ctrl = wce::kLeftCtrlPressed, shift = wce::kShiftPressed,
                alt = wce::kLeftAltPressed, enhanced = wce::kEnhancedKey;
    // Each row is the input, then virtual key, character and control state. In the sequences with
    // two parameters the second is 1 plus the modifier bits, with Shift 1 and Ctrl 4: "1;5C" is
    // Ctrl with Right, "1;2H" is Shift with Home. Cursor and editing keys carry the enhanced flag,
    // function keys do not. A character outside the letters, digits and control keys, such as '+'
    // or the euro sign, has virtual key 0 and is known by its character alone.
    const struct {
        const char *bytes;
        TerminalKey key;
    } cases[] = {
        {"a", {'A', 'a', 0}},
        {"Q", {'Q', 'Q', shift}},
        {"7", {'7', '7', 0}},
        {" ", {wce::kKeySpace, ' ', 0}},
        {"+", {0, '+', 0}},
        {"\r", {wce::kKeyReturn, '\r', 0}},
        {"\n", {wce::kKeyReturn, '\r', 0}},
        {"\t", {wce::kKeyTab, '\t', 0}},
        {"\x7f", {wce::kKeyBack, '\b', 0}},
        {"\x03", {'C', 3, ctrl}},
        {"\x1b", {wce::kKeyEscape, 0x1B, 0}},
        {"\x1bx", {'X', 'x', alt}},
        {"\x1b[A", {wce::kKeyUp, 0, enhanced}},
        {"\x1bOD", {wce::kKeyLeft, 0, enhanced}},
        {"\x1b[1;5C", {wce::kKeyRight, 0, ctrl | enhanced}},
        {"\x1b[1;2H", {wce::kKeyHome, 0, shift | enhanced}},
        {"\x1b[3~", {wce::kKeyDelete, 0, enhanced}},
        {"\x1b[6~", {wce::kKeyPageDown, 0, enhanced}},
        {"\x1bOP", {wce::kKeyF1, 0, 0}},
        {"\x1b[15~", {WORD(wce::kKeyF1 + 4), 0, 0}},
        {"\x1b[24~", {WORD(wce::kKeyF1 + 11), 0, 0}},
        {"\x1b[Z", {wce::kKeyTab, '\t', shift}},
        {"\xc3\xa9", {0, 0xE9, 0}},
        {"\xe2\x82\xac", {0, 0x20AC, 0}},
    };
    // The bytes reach Keys as a C string, so a row cannot contain the byte 0. The count is
    // asserted first because the checks after it index keys[0].
    for (const auto &c : cases) {
        const std::vector<TerminalKey> keys = Keys(c.bytes);
        ASSERT_EQ(1u, keys.size()) << c.bytes;
        EXPECT_EQ(c.key.virtual_key, keys[0].virtual_key) << c.bytes;
        EXPECT_EQ(c.key.character, keys[0].character) << c.bytes;
        EXPECT_EQ(c.key.control_state, keys[0].control_state) << c.bytes;
    }
}

TEST(TerminalKeys, SequencesSpanReadsAndUnknownOnesAreDropped) {
    wce::KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    // The length is given by hand: both bytes belong to a sequence whose final byte has not come.
    // The decoder must hold them back and report itself pending, not hand out Escape and '['.
    decoder.Feed(reinterpret_cast<const uint8_t *>("\x1b["), 2, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.Pending());
    // The same decoder goes on where it stopped: 'B' completes the sequence to Down, and 'z' after
    // it is an ordinary key again.
    decoder.Feed(reinterpret_cast<const uint8_t *>("Bz"), 2, keys);
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ(wce::kKeyDown, keys[0].virtual_key);
    EXPECT_EQ('z', keys[1].character);
    // A well-formed sequence that names no known key vanishes whole; its digits and tilde must not
    // turn up as typed characters.
    EXPECT_TRUE(Keys("\x1b[99~").empty());
    // The sequence still ends at its final byte 'A', so 'q' is the one key left. A count above 1
    // would mean that parameters had leaked out as text once the decoder's room was used up.
    EXPECT_EQ(
        1u,
        Keys("\x1b[1;2;3;4;5;6;7;8;9;0;1;2;3;4;5;6;7Aq").size());  // too long: dropped to its end
    EXPECT_EQ(1u, Keys("\x80q").size());                           // a stray continuation byte
    // The four bytes are U+1F600. Less 0x10000 that is 0xF600; its upper ten bits 0x3D added to
    // 0xD800 give 0xD83D, its lower ten bits 0x200 added to 0xDC00 give 0xDE00. Each half arrives
    // as a key of its own, high half first.
    const std::vector<TerminalKey> pair =
        Keys("\xf0\x9f\x98\x80");  // beyond 16 bits: a surrogate pair
    ASSERT_EQ(2u, pair.size());
    EXPECT_EQ(0xD83D, pair[0].character);
    EXPECT_EQ(0xDE00, pair[1].character);
}

TEST(TerminalScreen, AttributesBecomeAnsiColours) {
    // The low four bits are the foreground, the next four the background, each with blue 1, green
    // 2, red 4 and bright 8. ANSI numbers red 1, green 2, blue 4, so red and blue change places:
    // 0x4E has foreground 0xE, bright with red and green, which becomes 90 + 3, and background 4,
    // red, which becomes 40 + 1. Bright backgrounds start at 100, as 0xA2 shows with 102. The
    // sequences begin with 0 so that nothing of an earlier attribute stays on.
    const struct {
        WORD attribute;
        const char *sequence;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"},                          // grey on black
        {0x1F, "\x1b[0;97;44m"},                          // bright white on blue
        {0x4E, "\x1b[0;93;41m"},                          // yellow on red
        {0xA2, "\x1b[0;32;102m"},                         // green on bright green
        {0x0000 | 0x8000 | 0x4000, "\x1b[0;30;40;4;7m"},  // underscored, reversed
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.sequence, wce::AttributeSequence(c.attribute)) << c.attribute;
}

// Cuts each character to one byte, so it suits ASCII contents only. Control characters stored in a
// cell are kept as they are, which the unwrapped case below relies on.
std::string Row(const wce::TerminalScreen &screen, SHORT y) {
    std::string row;
    for (SHORT x = 0; x < screen.Width(); ++x) row += char(screen.At(COORD{x, y}).character);
    return row;
}

std::vector<WCHAR> Wide(const std::string &text) {
    return std::vector<WCHAR>(text.begin(), text.end());
}

TEST(TerminalScreen, TextWrapsScrollsAndActsOnControlCharacters) {
    wce::TerminalScreen screen(6, 4);
    // "abcdef" fills row 0 and "gh" wraps to row 1. After "last" the backspace only steps back,
    // from column 4 to 3, and '!' then replaces the 't'. The line feed without a carriage return
    // also goes to column 0, and since it comes on the bottom row it scrolls the screen by one,
    // which makes room for "new".
    const std::vector<WCHAR> text = Wide("abcdefgh\tX\r\nlast\b!\nnew");
    screen.WriteText(text.data(), text.size(), true, true);
    // The first line scrolled away; the tab stops short of the edge; the X
    // in the last column wrapped before the carriage return and line feed.
    EXPECT_EQ("gh   X", Row(screen, 0));
    EXPECT_EQ("      ", Row(screen, 1));
    EXPECT_EQ("las!  ", Row(screen, 2));
    EXPECT_EQ("new   ", Row(screen, 3));
    EXPECT_EQ(3, screen.cursor.X);
    EXPECT_EQ(3, screen.cursor.Y);

    wce::TerminalScreen unwrapped(4, 2);
    const std::vector<WCHAR> raw = Wide("abcdef\n");
    // With both flags off, 'd', 'e', 'f' and the line feed land one after another in column 3 of
    // row 0, and row 1 is never reached.
    unwrapped.WriteText(raw.data(), raw.size(), false, false);
    EXPECT_EQ("abc\n",
              Row(unwrapped, 0));  // the last column is overwritten, the line feed is a character
}

TEST(TerminalScreen, ScrollMovesARectangleWithinTheClipAndFillsWhatItLeaves) {
    wce::TerminalScreen screen(4, 4);
    const std::string text = "abcdefghijklmnop";
    // Lays the letters out row by row: index 6, 'g', goes to column 2 of row 1. The rows start as
    // abcd, efgh, ijkl and mnop.
    for (SHORT at = 0; at < 16; ++at)
        screen.At(COORD{SHORT(at % 4), SHORT(at / 4)}).character = WCHAR(text[at]);
    // Rows 1 to 3 up by one, clipped to columns 0 to 2.
    screen.Scroll(SMALL_RECT{0, 1, 3, 3}, SMALL_RECT{0, 0, 2, 3}, COORD{0, 0}, wce::Cell{'.', 7});
    // Right and bottom edges belong to the rectangles. Rows 1 and 2 are both source and target, so
    // their cells have to be read before they are overwritten. Column 3 lies outside the clip and
    // keeps d, h, l and p although the source covers it; in row 3 just the three clipped columns
    // are vacated and get the fill.
    EXPECT_EQ("efgd", Row(screen, 0));
    EXPECT_EQ("ijkh", Row(screen, 1));
    EXPECT_EQ("mnol", Row(screen, 2));
    EXPECT_EQ("...p", Row(screen, 3));
}

TEST(TerminalScreen, RenderDrawsEverythingOnceThenOnlyChanges) {
    wce::TerminalScreen screen(3, 2);
    // The screen remembers what it has drawn: the first call clears the terminal and draws it all,
    // and a second call without a change in between gives no bytes.
    const std::string first = screen.Render();
    EXPECT_NE(std::string::npos, first.find("\x1b[2J"));
    EXPECT_EQ("", screen.Render());
    screen.At(COORD{1, 1}) = wce::Cell{0x00E9, 0x1F};
    const std::string change = screen.Render();
    // Cells count from 0 and the terminal's positions from 1, so cell {1, 1} is addressed as 2;2.
    // The position, the colours of 0x1F and the character as UTF-8 must follow each other
    // directly.
    EXPECT_NE(std::string::npos, change.find("\x1b[2;2H\x1b[0;97;44m\xc3\xa9"));
    // The other cells are blank and would be drawn as spaces, while the escape sequences contain
    // none, so one space would betray a redrawn cell.
    EXPECT_EQ(std::string::npos, change.find(' '));  // no other cell drawn
    screen.cursor_visible = false;
    // A change of the cursor's visibility alone, with no cell touched, still has to produce
    // output.
    EXPECT_NE(std::string::npos, screen.Render().find("\x1b[?25l"));
    // The last row with content is row 1, so the answer is 2, which here equals the height and is
    // no row of the screen.
    EXPECT_EQ(2, screen.RowBelowContent());
}

TEST(TerminalConsole, WritesTextAndAnswersWhatIsOnTheScreen) {
    ASSERT_TRUE(double_chosen);
    wce::PseudoTerminal terminal(20, 5);
    ASSERT_TRUE(terminal.Ready());
    char kind[4] = {};
    ASSERT_TRUE(terminal.Request(port::kQueryDevice, nullptr, 0, kind, sizeof kind));
    // The answer is four characters without a terminating 0, hence a comparison by length.
    EXPECT_EQ(0, std::memcmp(kind, "CON:", 4));

    DWORD written = 0;
    const WORD yellow = 0x0E;
    // Must come before the text: written cells take the attribute current at that time, and the
    // output checked below starts with its colours.
    ASSERT_TRUE(terminal.Request(port::kSetTextAttribute, &yellow, sizeof yellow));
    ASSERT_TRUE(terminal.Request(port::kWriteConsoleA, "hi\xe9", 3, &written, sizeof written));
    EXPECT_EQ(3u, written);
    const std::string shown = terminal.Shown();
    EXPECT_NE(std::string::npos,
              shown.find("\x1b[0;93;40mhi\xc3\xa9"));  // code page 1252 shown as UTF-8

    CONSOLE_SCREEN_BUFFER_INFO information = {};
    ASSERT_TRUE(
        terminal.Request(port::kGetScreenBufferInfo, nullptr, 0, &information, sizeof information));
    EXPECT_EQ(20, information.dwSize.X);
    EXPECT_EQ(5, information.dwSize.Y);
    // One column for each of the three bytes written, although the last of them took two bytes as
    // UTF-8.
    EXPECT_EQ(3, information.dwCursorPosition.X);
    EXPECT_EQ(yellow, information.wAttributes);

    // A run from the last cell: only that cell is in the screen.
    const WCHAR text[3] = {'x', 'y', 'z'};
    // On a screen of 20 by 5 the cell {19, 4} is the last one. The request succeeds all the same
    // and reports 1 of the 3 characters as written; it neither wraps nor scrolls.
    port::RunRecord run = {port::WirePointer(uintptr_t(text)), 3, COORD{19, 4}};
    ASSERT_TRUE(terminal.Request(port::kWriteCharactersW, &run, port::kRecordSizeField, &written,
                                 sizeof written));
    EXPECT_EQ(1u, written);
    // The narrow fill's sign-extended 0xE9 is the character of code page 1252.
    port::FillRecord fill = {0xFFE9, 2, COORD{0, 1}};
    ASSERT_TRUE(terminal.Request(port::kFillCharacterA, &fill, port::kRecordSizeField, &written,
                                 sizeof written));
    WCHAR read_back[2] = {};
    // Reuses the record with another buffer and reads the two cells just filled, in row 1, clear
    // of the text in row 0.
    run = {port::WirePointer(uintptr_t(read_back)), 2, COORD{0, 1}};
    ASSERT_TRUE(terminal.Request(port::kReadCharactersW, &run, port::kRecordSizeField, &written,
                                 sizeof written));
    EXPECT_EQ(0x00E9, read_back[0]);
    EXPECT_EQ(0x00E9, read_back[1]);
}

TEST(TerminalConsole, RefusesWhatTheTerminalCannotBe) {
    wce::PseudoTerminal terminal(20, 5);
    // Columns run from 0 to 19 at this width, so 20 is the first one outside.
    const COORD outside = {20, 0};
    EXPECT_FALSE(terminal.Request(port::kSetCursorPosition, &outside, sizeof outside));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    // The buffer has the size of the terminal, 20 by 5, and a request cannot make it wider. That
    // is answered as not supported, unlike the position above, which is an invalid parameter.
    const COORD larger = {40, 5};
    EXPECT_FALSE(terminal.Request(port::kSetBufferSize, &larger, sizeof larger));
    EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
    const HANDLE handle = reinterpret_cast<HANDLE>(0x99);
    EXPECT_FALSE(terminal.Request(port::kNewScreenBuffer, &handle, sizeof handle));
    EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), GetLastError());
    // The cursor's size is a percentage of the cell, 1 to 100, so 101 is the first value too
    // large.
    const CONSOLE_CURSOR_INFO too_big = {101, TRUE};
    EXPECT_FALSE(terminal.Request(port::kSetCursorInfo, &too_big, sizeof too_big));
}

TEST(TerminalConsole, TitleControlCharactersCannotEscapeTheTitle) {
    wce::PseudoTerminal terminal(20, 5);
    // The literal is split because a hexadecimal escape takes in all hex digits that follow:
    // "\x07c" would be one character. The size given is 0, so the text is taken up to its
    // terminating 0.
    ASSERT_TRUE(terminal.Request(port::kSetTitleA,
                                 "a\x1b]2;b\x07"
                                 "c",
                                 0));
    // On the way to the terminal the escape and the bell inside the title become spaces. Left as
    // they were, the bell would end the title early and the escape could begin a sequence of its
    // own. The closing bell is the terminal sequence's own end.
    EXPECT_EQ("\x1b]0;a ]2;b c\x07", terminal.Shown());
    char title[8] = {};
    DWORD length = 0;
    ASSERT_TRUE(terminal.Request(port::kGetTitleA, nullptr, 0, title, sizeof title, &length));
    // The title has eight characters and the buffer eight bytes: seven are copied, then the 0, and
    // the length leaves the 0 out. What is answered is the title as it was set, control characters
    // included; the spaces exist only in what is shown.
    EXPECT_EQ(7u, length);
    EXPECT_STREQ("a\x1b]2;b\x07", title);
}

TEST(TerminalConsole, KeysArriveInRawModeAndTheTerminalIsPutBack) {
    wce::PseudoTerminal terminal(20, 5);
    ASSERT_TRUE(terminal.InLineMode());
    // The first input request is what takes the terminal out of line mode; creating the console
    // does not. The wait itself expects no events.
    EXPECT_EQ(0u, terminal.WaitForEvents(0));
    EXPECT_FALSE(terminal.InLineMode());
    ASSERT_TRUE(terminal.Type("k\x1b[A"));
    ASSERT_EQ(4u, terminal.WaitForEvents(4));  // down and up of each key
    INPUT_RECORD records[4] = {};
    DWORD count = 0, requested = 4;
    // The input and output sizes of these requests count records, not bytes. Peeking leaves the
    // queue as it is, so the read after it gets the same four events.
    ASSERT_TRUE(
        terminal.Request(port::kPeekInput, &requested, sizeof requested, records, 4, &count));
    EXPECT_EQ(4u, count);
    ASSERT_TRUE(terminal.Request(port::kReadInput, records, 4, &count, sizeof count));
    EXPECT_EQ(4u, count);
    // The order is down and up of 'k', then down and up of Up, so index 2 is the press of the
    // second key.
    EXPECT_EQ(KEY_EVENT, records[0].EventType);
    EXPECT_TRUE(records[0].Event.KeyEvent.bKeyDown);
    EXPECT_EQ('k', records[0].Event.KeyEvent.uChar.UnicodeChar);
    EXPECT_FALSE(records[1].Event.KeyEvent.bKeyDown);
    EXPECT_EQ(wce::kKeyUp, records[2].Event.KeyEvent.wVirtualKeyCode);
    terminal.Console().Restore();
    EXPECT_TRUE(terminal.InLineMode());
}

TEST(TerminalConsole, ALineReadEchoesAndEditsUntilEnter) {
    wce::PseudoTerminal terminal(20, 5);
    // Puts the terminal into raw mode before the typing, so that echo and editing come from the
    // console and not from the terminal's own line mode.
    terminal.WaitForEvents(0);
    ASSERT_TRUE(terminal.Type("xy\x7fz\r"));
    char line[16] = {};
    DWORD count = 0;
    // The delete byte takes back 'y', and Enter adds a carriage return and a line feed: the
    // finished line is "xz\r\n", four characters for a room of three. The remaining line feed is
    // kept for the next read, which answers from it without new keys.
    ASSERT_TRUE(terminal.Request(port::kReadConsoleA, line, 3, &count, sizeof count));
    EXPECT_EQ(3u, count);  // the line is longer than the room: the rest comes next
    EXPECT_EQ("xz\r", std::string(line, count));
    ASSERT_TRUE(terminal.Request(port::kReadConsoleA, line, sizeof line, &count, sizeof count));
    EXPECT_EQ("\n", std::string(line, count));
    // Reads the cells, not the typed bytes: 'z' stands where 'y' was echoed, and the cell after it
    // is blank.
    char echoed[3] = {};
    port::RunRecord run = {port::WirePointer(uintptr_t(echoed)), 3, COORD{0, 0}};
    ASSERT_TRUE(terminal.Request(port::kReadCharactersA, &run, port::kRecordSizeField, &count,
                                 sizeof count));
    EXPECT_EQ("xz ", std::string(echoed, 3));
    CONSOLE_SCREEN_BUFFER_INFO information = {};
    ASSERT_TRUE(
        terminal.Request(port::kGetScreenBufferInfo, nullptr, 0, &information, sizeof information));
    EXPECT_EQ(1, information.dwCursorPosition.Y);  // Enter echoed as a new line
}

TEST(TerminalConsole, TheInputQueueHoldsAtMostItsRoom) {
    wce::PseudoTerminal terminal(20, 5);
    // Zeroed records, one fewer than the queue holds, leave room for exactly one more.
    std::vector<INPUT_RECORD> records(wce::kLargestInputQueue - 1);
    DWORD written = 0;
    ASSERT_TRUE(terminal.Request(port::kWriteInput, records.data(), DWORD(records.size()), &written,
                                 sizeof written));
    EXPECT_EQ(records.size(), written);
    // Of two records one fits. The request still succeeds, and only the written count tells the
    // caller that the other was not taken.
    ASSERT_TRUE(terminal.Request(port::kWriteInput, records.data(), 2, &written, sizeof written));
    EXPECT_EQ(1u, written);
    EXPECT_EQ(wce::kLargestInputQueue, terminal.WaitForEvents(0));
    ASSERT_TRUE(terminal.Request(port::kFlushInput, nullptr, 0));
    EXPECT_EQ(0u, terminal.WaitForEvents(0));
}

// Shared between the test and its reading thread. Only done is atomic; result and count are plain
// and may be read once done is seen true. The count starts at 99 so that a 0 can only have come
// from the request.
struct WaitingRead {
    wce::PseudoTerminal *terminal;
    std::atomic<bool> done{false};
    BOOL result = FALSE;
    DWORD count = 99;
};

// Nothing is typed in this test, so the request has no event to answer with and waits.
DWORD ReadOnce(LPVOID parameter) {
    WaitingRead *read = static_cast<WaitingRead *>(parameter);
    INPUT_RECORD records[2];
    read->result =
        read->terminal->Request(port::kReadInput, records, 2, &read->count, sizeof read->count);
    // Has to be the last store: it makes the result and count written before it visible to the
    // test.
    read->done = true;
    return 0;
}

// Stopping the thread (as the signal support does to run a handler on it)
// ends its wait: the read answers at once, with no events.
TEST(TerminalConsole, AReadWaitingForKeysEndsWhenItsThreadIsStopped) {
    wce::PseudoTerminal terminal(20, 5);
    WaitingRead read;
    read.terminal = &terminal;
    HANDLE thread = CreateThread(nullptr, 0, ReadOnce, &read, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // A single stop could fall before the read has begun to wait, so stops are repeated until the
    // read answers. With a pause of 1 ms each, 5000 tries allow it at least about five seconds.
    for (int tries = 0; tries < 5000 && !read.done; ++tries) {
        // A thread that has already ended cannot be suspended, and a failed suspension must not be
        // followed by a resume.
        if (SuspendThread(thread) != DWORD(-1)) ResumeThread(thread);
        Sleep(1);
    }
    ASSERT_TRUE(read.done);
    EXPECT_TRUE(read.result);
    EXPECT_EQ(0u, read.count);
    CloseHandle(thread);
    wce::WaitForCreatedThreads();
}

TEST(TerminalConsole, WithoutProcessedInputCtrlCIsAKey) {
    wce::PseudoTerminal terminal(20, 5);
    // The request is made on the handle of standard input, because the mode is kept for it and not
    // for the screen.
    terminal.handle = _fileno(_getstdfilex(0));  // the mode of the standard input
    const DWORD raw_keys = 0;
    ASSERT_TRUE(terminal.Request(port::kSetMode, &raw_keys, sizeof raw_keys));
    terminal.WaitForEvents(0);  // the first input request: from now on keys come as typed
    ASSERT_TRUE(terminal.Type("\x03"));
    // Ctrl-C now gives a press and a release like other keys, where processed input would turn it
    // into the control event.
    ASSERT_EQ(2u, terminal.WaitForEvents(2));
    INPUT_RECORD records[2] = {};
    DWORD count = 0;
    ASSERT_TRUE(terminal.Request(port::kReadInput, records, 2, &count, sizeof count));
    EXPECT_EQ('C', records[0].Event.KeyEvent.wVirtualKeyCode);
    EXPECT_EQ(3, records[0].Event.KeyEvent.uChar.UnicodeChar);
    EXPECT_EQ(wce::kLeftCtrlPressed, records[0].Event.KeyEvent.dwControlKeyState);
}

// With processed input Ctrl-C is the control event; without the port
// library's handlers the process ends as the console's default handler ends it.
TEST(TerminalConsoleDeathTest, CtrlCWithoutThePortLibraryEndsTheProcessWithExitCodeZero) {
    // The statement runs in a child process, so its end does not take the tests along. The first
    // wait starts the input before the byte is typed. The loop gives the control event at least
    // ten seconds; a process that survives it leaves with 7, which cannot be mistaken for the
    // expected 0.
    EXPECT_EXIT(
        {
            wce::PseudoTerminal terminal(20, 5);
            terminal.WaitForEvents(0);
            terminal.Type("\x03");
            for (int waited = 0; waited < 10000; ++waited) Sleep(1);
            std::exit(7);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
