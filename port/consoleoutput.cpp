// Console output exports: blocks, runs, fills, scrolling and text.
#include "consoleapi.h"
#include "consolestate.h"

using port::Control;
using port::MappedForDriver;

namespace {

// Shared by block reads and writes. The cells and the region travel as pointers inside the record,
// so both are mapped for the current process first; the driver reaches the caller's memory through
// them. The input size is the constant kRecordSizeField, not the record's own size. No output
// buffer is passed.
BOOL Block(HANDLE console, DWORD code, const CHAR_INFO *buffer, COORD size, COORD coord,
           SMALL_RECT *region) {
    port::BlockRecord record = {MappedForDriver(buffer), size, coord, MappedForDriver(region)};
    return Control(console, code, &record, port::kRecordSizeField, nullptr, 0);
}

// One path for characters and attributes in both directions; the request code alone tells the
// driver the direction and the element type. Length counts cells, so a wide run of 10 characters
// passes 10, not 20. The data pointer is mapped because it sits inside the record, while count is
// handed over directly as the output.
BOOL Run(HANDLE console, DWORD code, const void *data, DWORD length, COORD start, LPDWORD count) {
    port::RunRecord record = {MappedForDriver(data), length, start};
    return Control(console, code, &record, port::kRecordSizeField, count, sizeof(DWORD));
}

// The upper 16 bits of the value word stay 0, so that the request carries no
// stray bytes of the caller's stack.
BOOL Fill(HANDLE console, DWORD code, WORD value, DWORD length, COORD start, LPDWORD count) {
    // Nothing is mapped here, since the record holds the value itself and no pointer. An attribute
    // of 0x001F is sent as 0x0000001F.
    port::FillRecord record = {value, length, start};
    return Control(console, code, &record, port::kRecordSizeField, count, sizeof(DWORD));
}

// The text is itself the request's input, so there is no record and no mapping, and count takes
// the place of the input size. No position is passed either, unlike Run.
BOOL WriteText(HANDLE console, DWORD code, const void *characters, DWORD count,
               LPDWORD count_written) {
    return Control(console, code, const_cast<void *>(characters), count, count_written,
                   sizeof(DWORD));
}

// The pointers go into the record unmapped, in contrast to Block, and the size is that of the
// whole record. A null clip becomes the wire value 0. Changing AsGiven to MappedForDriver here
// would change what the driver receives.
BOOL Scroll(HANDLE console, const SMALL_RECT *scroll, const SMALL_RECT *clip, COORD destination,
            const CHAR_INFO *fill) {
    port::ScrollRecord record = {port::AsGiven(scroll), port::AsGiven(clip), destination,
                                 port::AsGiven(fill)};
    return Control(console, port::kScroll, &record, sizeof record, nullptr, 0);
}

}  // namespace

// The narrow and wide forms use the same code, so cells arrive as the driver stores them,
// whichever form is called.
extern "C" BOOL ReadConsoleOutputA(HANDLE console, CHAR_INFO *buffer, COORD size, COORD coord,
                                   SMALL_RECT *region) {
    return Block(console, port::kReadOutput, buffer, size, coord, region);
}

extern "C" BOOL ReadConsoleOutputW(HANDLE console, CHAR_INFO *buffer, COORD size, COORD coord,
                                   SMALL_RECT *region) {
    return Block(console, port::kReadOutput, buffer, size, coord, region);
}

// The source cells are const, but the region is not: it is handed over by pointer, so the caller's
// rectangle has to stay valid and writable during the call.
extern "C" BOOL WriteConsoleOutputA(HANDLE console, const CHAR_INFO *buffer, COORD size,
                                    COORD coord, SMALL_RECT *region) {
    return Block(console, port::kWriteOutput, buffer, size, coord, region);
}

extern "C" BOOL WriteConsoleOutputW(HANDLE console, const CHAR_INFO *buffer, COORD size,
                                    COORD coord, SMALL_RECT *region) {
    return Block(console, port::kWriteOutput, buffer, size, coord, region);
}

// Character runs, unlike blocks, have separate request codes for wide and narrow text, so the two
// forms must not be merged.
extern "C" BOOL ReadConsoleOutputCharacterW(HANDLE console, LPWSTR characters, DWORD length,
                                            COORD start, LPDWORD count_read) {
    return Run(console, port::kReadCharactersW, characters, length, start, count_read);
}

extern "C" BOOL ReadConsoleOutputCharacterA(HANDLE console, LPSTR characters, DWORD length,
                                            COORD start, LPDWORD count_read) {
    return Run(console, port::kReadCharactersA, characters, length, start, count_read);
}

// Attributes are 16-bit words with no text encoding, hence a single form.
extern "C" BOOL ReadConsoleOutputAttribute(HANDLE console, WORD *attributes, DWORD length,
                                           COORD start, LPDWORD count_read) {
    return Run(console, port::kReadAttributes, attributes, length, start, count_read);
}

extern "C" BOOL WriteConsoleOutputCharacterW(HANDLE console, LPCWSTR characters, DWORD length,
                                             COORD start, LPDWORD count_written) {
    return Run(console, port::kWriteCharactersW, characters, length, start, count_written);
}

extern "C" BOOL WriteConsoleOutputCharacterA(HANDLE console, LPCSTR characters, DWORD length,
                                             COORD start, LPDWORD count_written) {
    return Run(console, port::kWriteCharactersA, characters, length, start, count_written);
}

extern "C" BOOL WriteConsoleOutputAttribute(HANDLE console, const WORD *attributes, DWORD length,
                                            COORD start, LPDWORD count_written) {
    return Run(console, port::kWriteAttributes, attributes, length, start, count_written);
}

extern "C" BOOL FillConsoleOutputCharacterW(HANDLE console, WCHAR character, DWORD length,
                                            COORD start, LPDWORD count_written) {
    return Fill(console, port::kFillCharacterW, character, length, start, count_written);
}

extern "C" BOOL FillConsoleOutputCharacterA(HANDLE console, CHAR character, DWORD length,
                                            COORD start, LPDWORD count_written) {
    // The narrow character is sign-extended to 16 bits (CHAR is unsigned on ARM).
    WORD value = static_cast<WORD>(static_cast<int16_t>(static_cast<int8_t>(character)));
    // The byte 0xE9 becomes 0xFFE9 and 0x41 stays 0x0041. Fill then widens the WORD without sign,
    // so the first is sent as 0x0000FFE9.
    return Fill(console, port::kFillCharacterA, value, length, start, count_written);
}

// The attribute is already an unsigned WORD and needs no widening step of its own.
extern "C" BOOL FillConsoleOutputAttribute(HANDLE console, WORD attribute, DWORD length,
                                           COORD start, LPDWORD count_written) {
    return Fill(console, port::kFillAttribute, attribute, length, start, count_written);
}

// Both forms send one request; the fill cell is passed by pointer, so its character is not
// converted.
extern "C" BOOL ScrollConsoleScreenBufferA(HANDLE console, const SMALL_RECT *scroll,
                                           const SMALL_RECT *clip, COORD destination,
                                           const CHAR_INFO *fill) {
    return Scroll(console, scroll, clip, destination, fill);
}

extern "C" BOOL ScrollConsoleScreenBufferW(HANDLE console, const SMALL_RECT *scroll,
                                           const SMALL_RECT *clip, COORD destination,
                                           const CHAR_INFO *fill) {
    return Scroll(console, scroll, clip, destination, fill);
}

// The last parameter is the reserved one and is left unnamed because nothing reads it.
extern "C" BOOL WriteConsoleW(HANDLE console, const void *characters, DWORD count,
                              LPDWORD count_written, LPVOID) {
    return WriteText(console, port::kWriteConsoleW, characters, count, count_written);
}

extern "C" BOOL WriteConsoleA(HANDLE console, const void *characters, DWORD count,
                              LPDWORD count_written, LPVOID) {
    return WriteText(console, port::kWriteConsoleA, characters, count, count_written);
}
