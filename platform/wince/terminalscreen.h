// The screen of the terminal console: a buffer of cells (character and
// attribute) the size of the terminal, the cursor and the current attribute,
// changed by the console requests, and the escape sequences that bring the
// terminal's screen up to date with it. No input or output of its own.
#pragma once
#include <string>
#include <vector>

#include "consoletypes.h"

namespace wce {

// Console attribute bits: foreground and background colours and intensity.
constexpr WORD kForegroundBlue = 0x0001, kForegroundGreen = 0x0002, kForegroundRed = 0x0004,
               kForegroundIntensity = 0x0008, kBackgroundIntensity = 0x0080;
constexpr WORD kReverseVideo = 0x4000, kUnderscore = 0x8000;
constexpr WORD kDefaultAttribute = kForegroundRed | kForegroundGreen | kForegroundBlue;

// The select-graphic-rendition sequence for an attribute: the console's eight
// colours in ANSI order (red 1, green 2, blue 4), intensity as the bright range.
std::string AttributeSequence(WORD attribute);

struct Cell {
    WCHAR character;
    WORD attribute;
    bool operator==(const Cell &other) const {
        return character == other.character && attribute == other.attribute;
    }
    bool operator!=(const Cell &other) const { return !(*this == other); }
};

class TerminalScreen {
public:
    TerminalScreen(SHORT width, SHORT height);

    SHORT Width() const { return width_; }
    SHORT Height() const { return height_; }
    bool Contains(COORD at) const {
        return at.X >= 0 && at.Y >= 0 && at.X < width_ && at.Y < height_;
    }
    Cell &At(COORD at) { return cells_[Index(at)]; }
    const Cell &At(COORD at) const { return cells_[Index(at)]; }

    COORD cursor = {0, 0};
    WORD attribute = kDefaultAttribute;
    bool cursor_visible = true;
    DWORD cursor_size = 25;

    // Text at the cursor in the current attribute. Processed: carriage return,
    // line feed (to the start of the next line), backspace, tab and bell act.
    // Wrapping: the cursor goes on at the next line past the last column, else
    // the last column is overwritten. Past the last line the screen scrolls.
    void WriteText(const WCHAR *text, size_t length, bool processed, bool wrapping);
    // Moves a rectangle to a destination (both clipped to `clip`) and fills
    // what it leaves with `fill`; the rectangles are already inside the screen.
    void Scroll(SMALL_RECT source, SMALL_RECT clip, COORD destination, Cell fill);

    // The sequences that make the terminal show the buffer and the cursor,
    // drawing only cells that changed since the last call; the first call
    // clears the terminal and draws every cell.
    std::string Render();
    // The row below the last that holds anything but blanks, or the cursor's.
    SHORT RowBelowContent() const;
    // Whether the bell was rung since the last Render.
    bool bell = false;

private:
    size_t Index(COORD at) const { return size_t(at.Y) * size_t(width_) + size_t(at.X); }
    void LineFeed();

    SHORT width_, height_;
    std::vector<Cell> cells_;
    std::vector<Cell> shown_;  // what the terminal shows; empty before the first Render
    bool shown_cursor_visible_ = true;
    COORD shown_cursor_ = {-1, -1};
};

}  // namespace wce
