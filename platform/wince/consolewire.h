// The wire between the console exports and the console driver: the control
// codes and the records that carry a request's arguments. The names stay in
// namespace port, as the console exports and the driver both call them.
#pragma once
#include "consoletypes.h"

// name, code
#define CONSOLE_CONTROL_CODES(X)                                                                   \
    X(kQueryDevice, 0x01020198)                                                                    \
    X(kPeekInput, 0x010201B8)                                                                      \
    X(kReadInput, 0x010201BC)                                                                      \
    X(kWriteInput, 0x010201C0)                                                                     \
    X(kReadOutput, 0x010201C4)                                                                     \
    X(kWriteOutput, 0x010201C8)                                                                    \
    X(kReadCharactersW, 0x010201CC)                                                                \
    X(kReadCharactersA, 0x010201D0)                                                                \
    X(kReadAttributes, 0x010201D4)                                                                 \
    X(kWriteCharactersW, 0x010201D8)                                                               \
    X(kWriteCharactersA, 0x010201DC)                                                               \
    X(kWriteAttributes, 0x010201E0)                                                                \
    X(kFillCharacterW, 0x010201E4)                                                                 \
    X(kFillCharacterA, 0x010201E8)                                                                 \
    X(kFillAttribute, 0x010201EC)                                                                  \
    X(kGetMode, 0x010201F0)                                                                        \
    X(kGetInputEvents, 0x010201F4)                                                                 \
    X(kGetScreenBufferInfo, 0x010201F8)                                                            \
    X(kGetLargestWindow, 0x010201FC)                                                               \
    X(kGetCursorInfo, 0x01020200)                                                                  \
    X(kGetMouseButtons, 0x01020204)                                                                \
    X(kSetMode, 0x01020208)                                                                        \
    X(kSetActiveBuffer, 0x0102020C)                                                                \
    X(kFlushInput, 0x01020210)                                                                     \
    X(kSetBufferSize, 0x01020214)                                                                  \
    X(kSetCursorPosition, 0x01020218)                                                              \
    X(kSetCursorInfo, 0x0102021C)                                                                  \
    X(kScroll, 0x01020220)                                                                         \
    X(kSetWindowInfo, 0x01020224)                                                                  \
    X(kSetTextAttribute, 0x01020228)                                                               \
    X(kGenerateCtrlEvent, 0x0102022C)                                                              \
    X(kSetTitleW, 0x01020230)                                                                      \
    X(kSetTitleA, 0x01020234)                                                                      \
    X(kGetTitleW, 0x01020238)                                                                      \
    X(kGetTitleA, 0x0102023C)                                                                      \
    X(kReadConsoleW, 0x01020240)                                                                   \
    X(kReadConsoleA, 0x01020244)                                                                   \
    X(kWriteConsoleW, 0x01020248)                                                                  \
    X(kWriteConsoleA, 0x0102024C)                                                                  \
    X(kNewScreenBuffer, 0x01020250)

namespace port {

enum ConsoleCode : DWORD {
#define PORT_CONSOLE_CODE(name, code) name = code,
    CONSOLE_CONTROL_CODES(PORT_CONSOLE_CODE)
#undef PORT_CONSOLE_CODE
};

// A 32-bit pointer on the wire.
typedef DWORD WirePointer;

// The size field of a block, run or fill request: the driver reads the whole
// record whatever it says.
constexpr DWORD kRecordSizeField = 4;

// A block of cells: ReadConsoleOutput, WriteConsoleOutput. Pointers mapped.
struct BlockRecord {
    WirePointer buffer;
    COORD buffer_size;
    COORD buffer_coord;
    WirePointer region;
};

// A run of characters or attributes. Pointer mapped.
struct RunRecord {
    WirePointer data;
    DWORD length;
    COORD start;
};

// A fill: the value in the low 16 bits of the first word.
struct FillRecord {
    DWORD value;
    DWORD length;
    COORD start;
};

// A scroll; the pointers as the caller gave them.
struct ScrollRecord {
    WirePointer scroll;
    WirePointer clip;
    COORD destination;
    WirePointer fill;
};

static_assert(sizeof(BlockRecord) == 16, "a block record is 16 bytes");
static_assert(sizeof(RunRecord) == 12, "a run record is 12 bytes");
static_assert(sizeof(FillRecord) == 12, "a fill record is 12 bytes");
static_assert(sizeof(ScrollRecord) == 16, "a scroll record is 16 bytes");

}  // namespace port
