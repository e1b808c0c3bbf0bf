/*
 * Keeps a grid of cells that text and scrolling change in memory, and turns the differences from
 * what the terminal last received into escape sequences. WriteText, Scroll and direct access
 * through At alter only the grid and the cursor; Render compares the grid with its copy in shown_
 * and updates that copy while it builds the output. The string it returns therefore has to reach
 * the terminal, in order, or the copy and the real screen disagree. Positions count from 0 here
 * and from 1 in the sequences.
 */
#include "terminalscreen.h"

#include <algorithm>

namespace wce {

namespace {

// Render fills shown_ with this on its first call so that the comparison finds the cells changed,
// blanks included.
const Cell kNeverShown = {0xFFFF, 0xFFFF};

// ANSI colour index (red 1, green 2, blue 4) of the console's colour bits
// (blue 1, green 2, red 4) at `shift`.
int AnsiColour(WORD attribute, int shift) {
    // Shift 0 reads the foreground and 4 the background. Attribute 0x40 shifted by 4 leaves the
    // red bit, which gives 1; the intensity bit is ignored here.
    const WORD bits = static_cast<WORD>(attribute >> shift);
    return (bits & kForegroundRed ? 1 : 0) | (bits & kForegroundGreen ? 2 : 0) |
           (bits & kForegroundBlue ? 4 : 0);
}

// UTF-8 of a cell's character; control characters show as blanks and a
// lone surrogate half as a question mark.
void AppendGlyph(std::string &out, WCHAR character) {
    // A control character can be stored in a cell, but sent as it is it could move the terminal's
    // cursor and upset the position Render tracks.
    if (character < 0x20 || character == 0x7F) {
        out += ' ';
    } else if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character >= 0xD800 && character <= 0xDFFF) {
        // Each cell is encoded alone, so the two halves of a pair in neighbouring cells give two
        // question marks.
        out += '?';
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        // Three bytes cover the rest of the 16-bit range: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

// The sequence takes the row first and counts from 1, so x 4, y 2 gives row 3, column 5.
std::string MoveTo(int x, int y) {
    return "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
}

}  // namespace

std::string AttributeSequence(WORD attribute) {
    const int foreground = (attribute & kForegroundIntensity ? 90 : 30) + AnsiColour(attribute, 0);
    const int background = (attribute & kBackgroundIntensity ? 100 : 40) + AnsiColour(attribute, 4);
    // The leading 0 resets underline and reverse left from the previous attribute. Attribute 0x0C,
    // bright red on black, gives 0;91;40.
    std::string out = "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background);
    if (attribute & kUnderscore) out += ";4";
    if (attribute & kReverseVideo) out += ";7";
    return out + "m";
}

TerminalScreen::TerminalScreen(SHORT width, SHORT height)
    : width_(width), height_(height),
      cells_(size_t(width) * size_t(height), Cell{' ', kDefaultAttribute}) {}

void TerminalScreen::LineFeed() {
    cursor.X = 0;
    if (cursor.Y + 1 < height_) {
        ++cursor.Y;
        return;
    }
    // Copying forwards is right for this overlap, because each row moves to a lower position than
    // the one it came from.
    std::copy(cells_.begin() + width_, cells_.end(), cells_.begin());
    std::fill(cells_.end() - width_, cells_.end(), Cell{' ', attribute});
}

void TerminalScreen::WriteText(const WCHAR *text, size_t length, bool processed, bool wrapping) {
    for (size_t index = 0; index < length; ++index) {
        const WCHAR character = text[index];
        if (processed) {
            if (character == '\r') {
                cursor.X = 0;
                continue;
            }
            if (character == '\n') {
                LineFeed();
                continue;
            }
            if (character == '\b') {
                if (cursor.X > 0) --cursor.X;
                continue;
            }
            if (character == '\a') {
                bell = true;
                continue;
            }
            if (character == '\t') {
                // The next multiple of 8 beyond the cursor: column 3 goes to 8, and column 8 to
                // 16. The loop stops at the last column and does not wrap.
                const SHORT stop = static_cast<SHORT>((cursor.X / 8 + 1) * 8);
                while (cursor.X < stop && cursor.X < width_ - 1)
                    At(cursor) = Cell{' ', attribute}, ++cursor.X;
                continue;
            }
        }
        // The cursor must be inside the screen here, as At checks nothing. That holds because
        // filling the last column wraps at once or leaves the cursor there.
        At(cursor) = Cell{character, attribute};
        if (cursor.X + 1 < width_)
            ++cursor.X;
        else if (wrapping)
            LineFeed();
    }
}

void TerminalScreen::Scroll(SMALL_RECT source, SMALL_RECT clip, COORD destination, Cell fill) {
    const int columns = source.Right - source.Left + 1, rows = source.Bottom - source.Top + 1;
    std::vector<Cell> moved;
    // The source is copied out first because the destination may overlap it.
    for (int y = source.Top; y <= source.Bottom; ++y)
        for (int x = source.Left; x <= source.Right; ++x)
            moved.push_back(At(COORD{SHORT(x), SHORT(y)}));
    auto inside = [&](int x, int y) {
        return x >= clip.Left && x <= clip.Right && y >= clip.Top && y <= clip.Bottom && x >= 0 &&
               y >= 0 && x < width_ && y < height_;
    };
    // Filling comes before storing, so where the rectangles overlap the moved cells win. Moving
    // rows 1 to 9 up by one leaves only row 9 filled.
    for (int y = source.Top; y <= source.Bottom; ++y)
        for (int x = source.Left; x <= source.Right; ++x)
            if (inside(x, y)) At(COORD{SHORT(x), SHORT(y)}) = fill;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int x = destination.X + column, y = destination.Y + row;
            if (inside(x, y))
                At(COORD{SHORT(x), SHORT(y)}) =
                    moved[size_t(row) * size_t(columns) + size_t(column)];
        }
    }
}

std::string TerminalScreen::Render() {
    std::string out;
    if (shown_.empty()) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        shown_.assign(cells_.size(), kNeverShown);
    }
    std::string cells;
    // -1 means the terminal's position is unknown, which forces a MoveTo. Neighbouring changed
    // cells need none, as each glyph advances the cursor.
    int at_x = -1, at_y = -1;
    int shown_attribute = -1;
    for (SHORT y = 0; y < height_; ++y) {
        for (SHORT x = 0; x < width_; ++x) {
            const size_t index = Index(COORD{x, y});
            if (cells_[index] == shown_[index]) continue;
            if (at_x != x || at_y != y) cells += MoveTo(x, y);
            if (shown_attribute != cells_[index].attribute)
                cells += AttributeSequence(cells_[index].attribute);
            shown_attribute = cells_[index].attribute;
            AppendGlyph(cells, cells_[index].character);
            shown_[index] = cells_[index];
            // After the last column the terminal's cursor waits to wrap: place it anew.
            at_x = x + 1 < width_ ? x + 1 : -1;
            at_y = y;
        }
    }
    const bool moved = cursor.X != shown_cursor_.X || cursor.Y != shown_cursor_.Y;
    if (cells.empty() && !moved && cursor_visible == shown_cursor_visible_ && !bell) return out;
    // The cursor is hidden while cells are drawn so that it does not jump about, and the attribute
    // is reset afterwards.
    if (!cells.empty()) out += "\x1b[?25l" + cells + "\x1b[0m";
    out += MoveTo(cursor.X, cursor.Y);
    shown_cursor_ = cursor;
    // Drawing hid the cursor, so its state must be sent again even when it did not change.
    if (!cells.empty() || cursor_visible != shown_cursor_visible_)
        out += cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
    shown_cursor_visible_ = cursor_visible;
    if (bell) out += "\a";
    bell = false;
    return out;
}

// Searches upwards from the bottom and stops at the row under the cursor. With the cursor on row 3
// and text on row 10 the answer is 11; it equals the height when the last row is in use. A blank
// with a coloured background counts as blank.
SHORT TerminalScreen::RowBelowContent() const {
    SHORT below = static_cast<SHORT>(cursor.Y + 1);
    for (SHORT y = height_; y > below; --y) {
        const auto row = cells_.begin() + ptrdiff_t(y - 1) * width_;
        if (std::any_of(row, row + width_, [](const Cell &cell) { return cell.character != ' '; }))
            return y;
    }
    return below;
}

}  // namespace wce
