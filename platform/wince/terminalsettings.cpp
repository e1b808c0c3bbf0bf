// The terminal console's settings: modes, cursor, attribute, sizes, titles
// and what it tells of the screen buffer.
#include <algorithm>
#include <cstring>

#include "consolewire.h"
#include "suspendguard.h"
#include "terminalconsole.h"
#include "terminalwire.h"

namespace wce {

using namespace terminal;

namespace {

// Bounds the search for the terminator, so a title without one is cut here.
constexpr size_t kLongestTitle = 1024;

// A terminated title of either width, at most kLongestTitle characters.
std::vector<WCHAR> TitleText(const void *title, bool wide) {
    // Counts characters of the given width, not bytes. The limit is tested before the character is
    // read, so nothing past the 1024th is touched.
    size_t length = 0;
    while (length < kLongestTitle && (wide ? static_cast<const WCHAR *>(title)[length] != 0
                                           : static_cast<const char *>(title)[length] != 0))
        ++length;
    return WideText(title, length, wide);
}

// The title sequence; control characters in the title become blanks so that
// a title cannot end the sequence or start another one.
std::string TitleSequence(std::vector<WCHAR> title) {
    // The title is a copy, so title_ keeps its control characters and a later query returns them.
    // The range from 0x80 to 0x9F is included because it holds control characters too.
    for (WCHAR &character : title)
        if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0))
            character = ' ';
    // Three bytes per WCHAR are enough: a single one needs at most three, and a surrogate pair
    // takes four for its two.
    std::string utf8(title.size() * 3, '\0');
    // WideCharToMultiByte treats a length of 0 as an error, so an empty title goes round it.
    const int size = title.empty()
                         ? 0
                         : WideCharToMultiByte(CP_UTF8, 0, title.data(), int(title.size()),
                                               &utf8[0], int(utf8.size()), nullptr, nullptr);
    // Trims the buffer to the bytes written; a failed conversion leaves an empty title rather than
    // a row of zero bytes.
    utf8.resize(size_t(size > 0 ? size : 0));
    return "\x1b]0;" + utf8 + "\x07";
}

}  // namespace

// Serves both widths from the one wide title_, narrowing each character only when a narrow caller
// asks for it. Setting writes its sequence to the terminal directly, as Serve returns from here
// without Present.
TerminalConsole::Reply TerminalConsole::ServeTitle(const Request &request) {
    const bool wide = request.code == port::kSetTitleW || request.code == port::kGetTitleW;
    if (request.code == port::kSetTitleW || request.code == port::kSetTitleA) {
        if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
        // Stored before the write, so the title can be queried even if the terminal did not take
        // the sequence.
        title_ = TitleText(request.input, wide);
        const std::string sequence = TitleSequence(title_);
        if (write(output_descriptor_, sequence.data(), sequence.size()) < 0)
            return Reply{Fail(ERROR_GEN_FAILURE), 0};
        return Reply{TRUE, 0};
    }
    // The size is the room in characters, the terminating 0 included.
    if (request.output == nullptr || request.output_size == 0)
        return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    // Needs the check for size 0 above, or the subtraction would wrap to a huge number. A title of
    // 10 characters with room for 6 is cut to 5 and the terminator.
    const DWORD length = std::min(DWORD(title_.size()), request.output_size - 1);
    // Runs to length inclusive, because the last step writes the terminating 0.
    for (DWORD index = 0; index <= length; ++index) {
        const WCHAR character = index < length ? title_[index] : 0;
        if (wide)
            static_cast<WCHAR *>(request.output)[index] = character;
        else
            static_cast<char *>(request.output)[index] = NarrowOf(character);
    }
    // The length leaves out the terminator and is that of the text copied, not of the whole title
    // when it was cut.
    return Reply{TRUE, length};
}

// A reply that writes one record into the output buffer.
template <typename T>
TerminalConsole::Reply Answer(const T &record, LPVOID output, DWORD output_size) {
    // The room is checked before anything is copied, so a refused request leaves the caller's
    // buffer as it was.
    if (!Fits<T>(output, output_size))
        return TerminalConsole::Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    std::memcpy(output, &record, sizeof record);
    return TerminalConsole::Reply{TRUE, sizeof record};
}

// Answers the queries itself and passes every other code to ChangeSetting, which also refuses the
// codes neither of them knows.
TerminalConsole::Reply TerminalConsole::ServeSettings(const Request &request) {
    const COORD size = {screen_.Width(), screen_.Height()};
    switch (request.code) {
        case port::kGetMode:
            // Input and output have separate modes, and the handle decides which one is meant,
            // here and in kSetMode.
            return Answer<DWORD>(IsInput(request.handle) ? input_mode_ : output_mode_,
                                 request.output, request.output_size);
        case port::kGetScreenBufferInfo: {
            // Buffer, window and largest window are all the terminal's size. The window's edges
            // are inclusive, so 80 by 25 gives a rectangle ending at 79, 24.
            const CONSOLE_SCREEN_BUFFER_INFO information = {
                size, screen_.cursor, screen_.attribute,
                SMALL_RECT{0, 0, SHORT(size.X - 1), SHORT(size.Y - 1)}, size};
            return Answer(information, request.output, request.output_size);
        }
        case port::kGetLargestWindow:  // the size field says 0; the driver gives one coordinate
            return Answer(size, request.output, sizeof size);
        case port::kGetCursorInfo: {
            const CONSOLE_CURSOR_INFO information = {screen_.cursor_size,
                                                     screen_.cursor_visible ? TRUE : FALSE};
            return Answer(information, request.output, request.output_size);
        }
        case port::kGetMouseButtons:  // the terminal's mouse is not read
            return Answer<DWORD>(0, request.output, request.output_size);
        // With a single screen there is nothing to switch, so activation succeeds without effect.
        case port::kSetActiveBuffer: return Reply{TRUE, 0};
        case port::kNewScreenBuffer:
            return Reply{Fail(ERROR_NOT_SUPPORTED), 0};  // one screen: the terminal's
        default: break;
    }
    // Fail has already set the last error by the time false arrives here, so the reply only passes
    // the result on.
    return ChangeSetting(request) ? Reply{TRUE, 0} : Reply{FALSE, 0};
}

// A request that changes a setting; false with the last error set when it
// is refused.
bool TerminalConsole::ChangeSetting(const Request &request) {
    // The cases share one pattern: check the size, then the value, then store. A break means a bad
    // parameter and leads to the Fail at the end, with the setting unchanged.
    const LPVOID in = request.input;
    const COORD size = {screen_.Width(), screen_.Height()};
    switch (request.code) {
        case port::kSetMode:
            if (!Fits<DWORD>(in, request.input_size)) break;
            (IsInput(request.handle) ? input_mode_ : output_mode_) =
                *static_cast<const DWORD *>(in);
            return true;
        case port::kSetCursorInfo: {
            if (!Fits<CONSOLE_CURSOR_INFO>(in, request.input_size)) break;
            const CONSOLE_CURSOR_INFO *information = static_cast<const CONSOLE_CURSOR_INFO *>(in);
            // The size is the percentage of the cell that the cursor fills. It is checked before
            // either field is stored, so a bad size does not change the visibility.
            if (information->dwSize < 1 || information->dwSize > 100) break;
            screen_.cursor_size = information->dwSize;
            screen_.cursor_visible = information->bVisible != FALSE;
            drawn_ = true;
            return true;
        }
        case port::kSetCursorPosition: {
            // The size test comes first because the second test reads the coordinate. Refusing
            // positions outside the screen keeps the rule WriteText depends on when it stores at
            // the cursor.
            if (!Fits<COORD>(in, request.input_size) ||
                !screen_.Contains(*static_cast<const COORD *>(in)))
                break;
            screen_.cursor = *static_cast<const COORD *>(in);
            drawn_ = true;
            return true;
        }
        case port::kSetTextAttribute:
            if (!Fits<WORD>(in, request.input_size)) break;
            // Affects text written later and not the cells already there, so drawn_ is not set.
            screen_.attribute = *static_cast<const WORD *>(in);
            return true;
        case port::kSetBufferSize: {  // the terminal decides the size
            if (!Fits<COORD>(in, request.input_size)) break;
            const COORD wanted = *static_cast<const COORD *>(in);
            // Asking for the present size succeeds. Otherwise Fail sets the error and yields
            // false, which becomes the result.
            return (wanted.X == size.X && wanted.Y == size.Y) || Fail(ERROR_NOT_SUPPORTED);
        }
        case port::kSetWindowInfo: {  // the whole screen, or no change
            if (!Fits<SMALL_RECT>(in, request.input_size)) break;
            const SMALL_RECT window = *static_cast<const SMALL_RECT *>(in);
            const bool from_origin = window.Left == 0 && window.Top == 0;
            const bool whole =
                from_origin && window.Right == size.X - 1 && window.Bottom == size.Y - 1;
            // A rectangle of four zeros counts as no change, although taken literally it would be
            // a window of one cell. On 80 by 25 the other accepted rectangle is 0, 0, 79, 24.
            const bool unchanged = from_origin && window.Right == 0 && window.Bottom == 0;
            return whole || unchanged || Fail(ERROR_NOT_SUPPORTED);
        }
        default: return Fail(ERROR_NOT_SUPPORTED);
    }
    // Reached only through a break above: the input was missing, too small or out of range.
    return Fail(ERROR_INVALID_PARAMETER);
}

}  // namespace wce
