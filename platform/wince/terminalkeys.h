// The keys of a terminal: the bytes a terminal sends for a key (characters
// in UTF-8, control characters, escape sequences of the cursor, editing and
// function keys) turned into the console's key events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "consoletypes.h"

namespace wce {

// Virtual-key codes and control-key states of the console's key events.
constexpr WORD kKeyBack = 0x08, kKeyTab = 0x09, kKeyReturn = 0x0D, kKeyEscape = 0x1B,
               kKeySpace = 0x20, kKeyPageUp = 0x21, kKeyPageDown = 0x22, kKeyEnd = 0x23,
               kKeyHome = 0x24, kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28,
               kKeyInsert = 0x2D, kKeyDelete = 0x2E, kKeyF1 = 0x70;
constexpr DWORD kLeftAltPressed = 0x0002, kLeftCtrlPressed = 0x0008, kShiftPressed = 0x0010,
                kEnhancedKey = 0x0100;

struct TerminalKey {
    WORD virtual_key;
    WCHAR character;  // 0 for keys without one (cursor and function keys)
    DWORD control_state;
    bool operator==(const TerminalKey &other) const {
        return virtual_key == other.virtual_key && character == other.character &&
               control_state == other.control_state;
    }
};

class KeyDecoder {
public:
    // Adds the keys that the bytes complete; a sequence may span calls.
    void Feed(const uint8_t *bytes, size_t count, std::vector<TerminalKey> &keys);
    // Whether bytes of an unfinished key wait for more.
    bool Pending() const { return !pending_.empty(); }
    // No more bytes follow soon: a lone escape is the Escape key, anything
    // else unfinished is dropped.
    void Flush(std::vector<TerminalKey> &keys);

private:
    void FeedByte(uint8_t byte, std::vector<TerminalKey> &keys);
    std::string pending_;      // an escape sequence or a UTF-8 character begun
    bool discarding_ = false;  // inside a sequence too long to be a key, up to its final byte
};

}  // namespace wce
