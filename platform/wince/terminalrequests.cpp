// The console requests on the terminal console: what each control code's
// buffers carry (the wire the port library sends) and, here, the requests
// on the screen buffer's cells.
#include <algorithm>
#include <cstring>

#include "consolewire.h"
#include "suspendguard.h"
#include "terminalconsole.h"
#include "terminalwire.h"

namespace wce {

using namespace terminal;

namespace {

// The part of a rectangle inside the screen; Right < Left when none.
SMALL_RECT Clipped(SMALL_RECT rect, SHORT width, SHORT height) {
    // Edges are inclusive, so the last column is width - 1. On a screen 80 wide, columns -3 to 200
    // become 0 to 79, while columns 90 to 95 become 90 to 79, which Empty recognises as nothing
    // left.
    return SMALL_RECT{std::max<SHORT>(rect.Left, 0), std::max<SHORT>(rect.Top, 0),
                      std::min<SHORT>(rect.Right, SHORT(width - 1)),
                      std::min<SHORT>(rect.Bottom, SHORT(height - 1))};
}

bool Empty(const SMALL_RECT &rect) { return rect.Right < rect.Left || rect.Bottom < rect.Top; }

}  // namespace

// Dispatches in two stages: input reads and control events go out before lock_ is taken, and
// everything else runs under it. Cases that return directly skip Present; those that set reply and
// break go through it.
TerminalConsole::Reply TerminalConsole::Serve(const Request &request) {
    switch (request.code) {
        case port::kReadInput: return ReadInputRecords(request);
        case port::kReadConsoleW:
        case port::kReadConsoleA: return ReadCharacters(request);
        case port::kGenerateCtrlEvent:
            if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
            Interrupt(static_cast<const DWORD *>(request.input)[0]);
            return Reply{TRUE, 0};
        default: break;
    }
    // From here to the return the handlers have the screen, the modes and the title to themselves.
    // A request that must run without the lock belongs in the switch above.
    SuspendGuard guard(lock_);
    Reply reply;
    switch (request.code) {
        case port::kQueryDevice:
        case port::kPeekInput:
        case port::kWriteInput:
        case port::kGetInputEvents:
        case port::kFlushInput: return ServeInput(request);
        case port::kReadOutput:
        case port::kWriteOutput: reply = ServeBlock(request); break;
        case port::kScroll: reply = ServeScroll(request); break;
        case port::kWriteConsoleW:
        case port::kWriteConsoleA: reply = ServeOutput(request); break;
        case port::kSetTitleW:
        case port::kSetTitleA:
        case port::kGetTitleW:
        case port::kGetTitleA: return ServeTitle(request);
        default:
            // This range test needs the run and fill codes to be numbered without foreign codes
            // between them. ServeRun relies on the same numbering, with the fills at the upper
            // end.
            if (request.code >= port::kReadCharactersW && request.code <= port::kFillAttribute) {
                reply = ServeRun(request);
                break;
            }
            reply = ServeSettings(request);
            break;
    }
    // Reached for refused requests and for plain queries of settings too. The handlers set drawn_
    // when they touch what is displayed.
    Present();
    return reply;
}

TerminalConsole::Reply TerminalConsole::ServeOutput(const Request &request) {
    if (request.input == nullptr && request.input_size != 0)
        return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    // The size counts characters rather than bytes, and both widths become WCHARs here so that
    // WriteText has a single form to handle.
    const std::vector<WCHAR> text =
        WideText(request.input, request.input_size, request.code == port::kWriteConsoleW);
    drawn_ = true;
    screen_.WriteText(text.data(), text.size(), (output_mode_ & kProcessedOutput) != 0,
                      (output_mode_ & kWrapAtEndOfLine) != 0);
    // The count is the caller's own length, since WriteText consumes all of the text. A caller
    // without room for it still gets its text written.
    if (Fits<DWORD>(request.output, request.output_size))
        *static_cast<DWORD *>(request.output) = request.input_size;
    return Reply{TRUE, sizeof(DWORD)};
}

// Runs of characters or attributes and fills: from the start cell on, line
// after line, up to the length or the end of the screen buffer.
TerminalConsole::Reply TerminalConsole::ServeRun(const Request &request) {
    // For a fill, run.data is the value itself; for the other codes it is the address of the
    // caller's array.
    const bool fill = request.code >= port::kFillCharacterW;
    if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    port::RunRecord run;
    std::memcpy(&run, request.input, sizeof run);  // a fill record has the same layout
    // A data of 0 is a null address for reads and writes unless the length is 0 as well, but a
    // valid value for a fill. Contains must pass before the arithmetic below, which assumes a
    // start inside the screen.
    if (!screen_.Contains(run.start) || (!fill && run.data == 0 && run.length != 0))
        return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    // Cells are counted line after line: on a screen 80 wide, column 5 of row 2 is cell 165.
    const size_t first = size_t(run.start.Y) * size_t(screen_.Width()) + size_t(run.start.X);
    // The subtraction cannot wrap because first lies inside the screen. On 80 by 25 cells, a run
    // of 50 from cell 1990 is cut to 10.
    const size_t cells =
        std::min(size_t(run.length), size_t(screen_.Width()) * size_t(screen_.Height()) - first);
    const bool writes = request.code != port::kReadCharactersW &&
                        request.code != port::kReadCharactersA &&
                        request.code != port::kReadAttributes;
    if (writes) drawn_ = true;
    for (size_t index = 0; index < cells; ++index) {
        const size_t at = first + index;
        // Turns the running number back into a position, so a run passes from the end of one row
        // to the start of the next: 165 gives X 5 and Y 2 again.
        Cell &cell = screen_.At(
            COORD{SHORT(at % size_t(screen_.Width())), SHORT(at / size_t(screen_.Width()))});
        switch (request.code) {
            case port::kReadCharactersW: At<WCHAR>(run.data)[index] = cell.character; break;
            case port::kReadCharactersA:
                At<char>(run.data)[index] = NarrowOf(cell.character);
                break;
            case port::kReadAttributes: At<WORD>(run.data)[index] = cell.attribute; break;
            case port::kWriteCharactersW: cell.character = At<const WCHAR>(run.data)[index]; break;
            case port::kWriteCharactersA:
                cell.character = WideOf(At<const char>(run.data)[index]);
                break;
            case port::kWriteAttributes: cell.attribute = At<const WORD>(run.data)[index]; break;
            // The wide fill keeps the low 16 bits of data, and the narrow one below keeps the low
            // 8 before widening.
            case port::kFillCharacterW: cell.character = WCHAR(run.data); break;
            case port::kFillCharacterA: cell.character = WideOf(char(run.data & 0xFF)); break;
            default: cell.attribute = WORD(run.data); break;  // kFillAttribute
        }
    }
    // Reports the cells handled, which is less than the requested length when the run met the end
    // of the screen.
    if (Fits<DWORD>(request.output, request.output_size))
        *static_cast<DWORD *>(request.output) = DWORD(cells);
    return Reply{TRUE, sizeof(DWORD)};
}

// A block of cells between the caller's buffer and a region of the screen;
// the region comes back as the part of it that was read or written.
TerminalConsole::Reply TerminalConsole::ServeBlock(const Request &request) {
    if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    port::BlockRecord block;
    std::memcpy(&block, request.input, sizeof block);
    CHAR_INFO *buffer = At<CHAR_INFO>(block.buffer);
    SMALL_RECT *region = At<SMALL_RECT>(block.region);
    const COORD size = block.buffer_size, origin = block.buffer_coord;
    // The origin must be a cell of the caller's buffer. With both coordinates at least 0, this
    // also refuses a buffer whose width or height is 0 or negative.
    if (buffer == nullptr || region == nullptr || origin.X < 0 || origin.Y < 0 ||
        origin.X >= size.X || origin.Y >= size.Y)
        return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    SMALL_RECT part = Clipped(*region, screen_.Width(), screen_.Height());
    // The buffer limits the region as well as the screen does. With Left 10, a buffer 20 wide and
    // origin column 5, 15 columns remain, so Right is at most 10 + 20 - 5 - 1 = 24.
    part.Right = std::min<SHORT>(part.Right, SHORT(region->Left + size.X - origin.X - 1));
    part.Bottom = std::min<SHORT>(part.Bottom, SHORT(region->Top + size.Y - origin.Y - 1));
    const bool writes = request.code == port::kWriteOutput;
    if (writes) drawn_ = true;
    for (SHORT y = part.Top; !Empty(part) && y <= part.Bottom; ++y) {
        for (SHORT x = part.Left; x <= part.Right; ++x) {
            // Offsets count from the region as the caller gave it, not from the clipped part. With
            // Left -2 and origin 0, screen column 0 belongs to buffer column 2, so cutting an edge
            // does not shift the picture.
            CHAR_INFO &slot = buffer[size_t(origin.Y + y - region->Top) * size_t(size.X) +
                                     size_t(origin.X + x - region->Left)];
            Cell &cell = screen_.At(COORD{x, y});
            if (writes)
                cell = Cell{slot.Char.UnicodeChar, slot.Attributes};
            else
                slot.Char.UnicodeChar = cell.character, slot.Attributes = cell.attribute;
        }
    }
    *region = part;
    // A region with nothing on the screen is still a success; the caller sees from Right < Left or
    // Bottom < Top that no cell was moved.
    return Reply{TRUE, 0};
}

TerminalConsole::Reply TerminalConsole::ServeScroll(const Request &request) {
    if (request.input == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    port::ScrollRecord scroll;
    std::memcpy(&scroll, request.input, sizeof scroll);
    const SMALL_RECT *source = At<const SMALL_RECT>(scroll.scroll);
    const SMALL_RECT *clip = At<const SMALL_RECT>(scroll.clip);
    const CHAR_INFO *fill = At<const CHAR_INFO>(scroll.fill);
    // The clip is left out of this test because a null clip stands for the whole screen.
    if (source == nullptr || fill == nullptr) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    const SMALL_RECT whole = {0, 0, SHORT(screen_.Width() - 1), SHORT(screen_.Height() - 1)};
    // Only cells that exist can be moved. A source from column -2 sent to column 10 is cut to
    // start at 0, and its destination becomes 12, so each cell lands where it would have without
    // the cut.
    const SMALL_RECT part = Clipped(*source, screen_.Width(), screen_.Height());
    if (Empty(part)) return Reply{Fail(ERROR_INVALID_PARAMETER), 0};
    // The destination moves with the part of the source that is cut away.
    const COORD destination = {SHORT(scroll.destination.X + part.Left - source->Left),
                               SHORT(scroll.destination.Y + part.Top - source->Top)};
    drawn_ = true;
    // The destination may lie partly or wholly outside the screen, since Scroll tests each target
    // cell before it stores there.
    screen_.Scroll(part,
                   clip != nullptr ? Clipped(*clip, screen_.Width(), screen_.Height()) : whole,
                   destination, Cell{fill->Char.UnicodeChar, fill->Attributes});
    return Reply{TRUE, 0};
}

}  // namespace wce
