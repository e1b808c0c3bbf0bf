#include "terminalkeys.h"

namespace wce {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr size_t kLongestSequence = 16;

TerminalKey CharacterKey(uint32_t code, DWORD extra_state) {
    // Enter: a terminal sends a carriage return, a file of keys a line feed.
    if (code == 0x0D || code == 0x0A) return {kKeyReturn, 0x0D, extra_state};
    if (code == 0x09) return {kKeyTab, 0x09, extra_state};
    if (code == 0x08 || code == 0x7F) return {kKeyBack, 0x08, extra_state};
    if (code == kEscape) return {kKeyEscape, kEscape, extra_state};
    if (code == 0) return {kKeySpace, 0, extra_state | kLeftCtrlPressed};
    if (code >= 0x01 && code <= 0x1A)
        return {WORD('A' + code - 1), WCHAR(code), extra_state | kLeftCtrlPressed};
    if (code < 0x20) return {0, WCHAR(code), extra_state | kLeftCtrlPressed};
    if (code == ' ') return {kKeySpace, ' ', extra_state};
    if (code >= '0' && code <= '9') return {WORD(code), WCHAR(code), extra_state};
    if (code >= 'a' && code <= 'z') return {WORD(code - 'a' + 'A'), WCHAR(code), extra_state};
    if (code >= 'A' && code <= 'Z') return {WORD(code), WCHAR(code), extra_state | kShiftPressed};
    return {0, WCHAR(code), extra_state};
}

void AddCharacter(uint32_t code, DWORD extra_state, std::vector<TerminalKey> &keys) {
    if (code < 0x10000) {
        keys.push_back(CharacterKey(code, extra_state));
        return;
    }
    // Beyond the 16-bit range: two key events carry the surrogate pair.
    code -= 0x10000;
    keys.push_back(TerminalKey{0, WCHAR(0xD800 + (code >> 10)), extra_state});
    keys.push_back(TerminalKey{0, WCHAR(0xDC00 + (code & 0x3FF)), extra_state});
}

// The key of a cursor or function key's final letter, 0 when none.
WORD LetterKey(char letter) {
    switch (letter) {
        case 'A': return kKeyUp;
        case 'B': return kKeyDown;
        case 'C': return kKeyRight;
        case 'D': return kKeyLeft;
        case 'H': return kKeyHome;
        case 'F': return kKeyEnd;
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return WORD(kKeyF1 + (letter - 'P'));
        default: return 0;
    }
}

// The key of "ESC [ number ~", 0 when none.
WORD NumberKey(int number) {
    switch (number) {
        case 1:
        case 7: return kKeyHome;
        case 2: return kKeyInsert;
        case 3: return kKeyDelete;
        case 4:
        case 8: return kKeyEnd;
        case 5: return kKeyPageUp;
        case 6: return kKeyPageDown;
        default: break;
    }
    if (number >= 11 && number <= 15) return WORD(kKeyF1 + number - 11);
    if (number >= 17 && number <= 21) return WORD(kKeyF1 + 5 + number - 17);
    if (number == 23 || number == 24) return WORD(kKeyF1 + 10 + number - 23);
    return 0;
}

// Shift, Alt and Ctrl from the modifier parameter of a sequence (1 + bits).
DWORD ModifierState(int modifier) {
    const int bits = modifier > 1 ? modifier - 1 : 0;
    return (bits & 1 ? kShiftPressed : 0) | (bits & 2 ? kLeftAltPressed : 0) |
           (bits & 4 ? kLeftCtrlPressed : 0);
}

// "ESC [ params final" or "ESC O final".
void AddSequence(const std::string &sequence, std::vector<TerminalKey> &keys) {
    const char final = sequence.back();
    int params[2] = {0, 1};
    size_t param = 0;
    for (size_t index = 2; index + 1 < sequence.size(); ++index) {
        const char c = sequence[index];
        if (c == ';' && param == 0)
            param = 1, params[1] = 0;
        else if (c >= '0' && c <= '9' && params[param] < 1000)
            params[param] = params[param] * 10 + (c - '0');
    }
    if (final == 'Z') {
        keys.push_back(TerminalKey{kKeyTab, 0x09, kShiftPressed});
        return;
    }
    const WORD key = final == '~' ? NumberKey(params[0]) : LetterKey(final);
    if (key == 0) return;  // a sequence of no key the console knows
    const bool function = key >= kKeyF1;
    keys.push_back(TerminalKey{key, 0, ModifierState(params[1]) | (function ? 0 : kEnhancedKey)});
}

size_t Utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

uint32_t Utf8Code(const std::string &bytes) {
    const uint8_t lead = static_cast<uint8_t>(bytes[0]);
    uint32_t code = lead & (bytes.size() == 2 ? 0x1F : bytes.size() == 3 ? 0x0F : 0x07);
    for (size_t index = 1; index < bytes.size(); ++index)
        code = (code << 6) | (uint8_t(bytes[index]) & 0x3F);
    return code;
}

}  // namespace

void KeyDecoder::Feed(const uint8_t *bytes, size_t count, std::vector<TerminalKey> &keys) {
    for (size_t index = 0; index < count; ++index) FeedByte(bytes[index], keys);
}

void KeyDecoder::FeedByte(uint8_t byte, std::vector<TerminalKey> &keys) {
    if (discarding_) {
        discarding_ = !(byte >= 0x40 && byte <= 0x7E);
        return;
    }
    if (pending_.empty()) {
        if (byte == kEscape || Utf8Length(byte) != 0)
            pending_ = std::string(1, char(byte));
        else if (byte < 0x80)
            AddCharacter(byte, 0, keys);
        return;  // a stray continuation byte is dropped
    }
    if (uint8_t(pending_[0]) != kEscape) {  // a UTF-8 character
        if ((byte & 0xC0) != 0x80) {
            pending_.clear();
            FeedByte(byte, keys);
            return;
        }
        pending_ += char(byte);
        if (pending_.size() == Utf8Length(uint8_t(pending_[0]))) {
            AddCharacter(Utf8Code(pending_), 0, keys);
            pending_.clear();
        }
        return;
    }
    if (pending_.size() == 1) {
        if (byte == '[' || byte == 'O') {
            pending_ += char(byte);
        } else if (byte == kEscape) {
            AddCharacter(kEscape, 0, keys);
        } else {
            pending_.clear();
            if (byte < 0x80)
                AddCharacter(byte, kLeftAltPressed, keys);  // Alt sends ESC before the key
            else
                FeedByte(byte, keys);
        }
        return;
    }
    pending_ += char(byte);
    const bool final = pending_[1] == 'O' || (byte >= 0x40 && byte <= 0x7E);
    if (final) {
        AddSequence(pending_, keys);
        pending_.clear();
    } else if (pending_.size() > kLongestSequence) {
        pending_.clear();
        discarding_ = true;
    }
}

void KeyDecoder::Flush(std::vector<TerminalKey> &keys) {
    if (pending_ == std::string(1, char(kEscape))) AddCharacter(kEscape, 0, keys);
    pending_.clear();
    discarding_ = false;
}

}  // namespace wce
