// The wire format of every console control request, byte by byte: for each
// export, the handle, control code, the bytes the driver reads, both sizes,
// which buffers are the caller's own, and which pointers were mapped.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "consoletest.h"

using consoletest::Bytes;
using consoletest::Driver;

namespace {

// Buffers of the calling program; their addresses appear on the wire.
struct CallerData {
    // The input reads and peeks ask for all three records. The writes send the first two, which
    // are the ones PrepareCaller fills: 2 times 20 gives the 40 bytes expected on the wire.
    INPUT_RECORD records[3];
    // Where most exports store how many items were moved. The tables expect this very address as
    // output buffer, except for the peeks, whose output buffer is the record array.
    DWORD count;
    // Enough for both shapes used, 2 by 2 and 4 by 1.
    CHAR_INFO cells[4];
    SMALL_RECT region;
    WCHAR wide_chars[8];
    CHAR narrow_chars[8];
    WORD attributes[4];
    // Expected on the wire with a size of 22 bytes, so the structure must have no padding at its
    // end.
    CONSOLE_SCREEN_BUFFER_INFO info;
    CONSOLE_CURSOR_INFO cursor;
    SMALL_RECT scroll, clip, window;
    // Stays all zero; the scroll requests carry its address, not its content.
    CHAR_INFO fill;
    DWORD mode;
    WCHAR title[10];
    CHAR narrow_title[10];
};

// A global, because the case tables store addresses inside it and the calls run after the
// functions that built the tables have returned.
CallerData caller;

// Spelled out in 16-bit units, the size in which characters travel on the wire. The writes pass
// length 2, so the terminator is not sent.
const WCHAR kHi[] = {'h', 'i', 0};
// Here the terminator is part of the expected bytes, since the title requests send an input size
// of 0 and so name no length.
const WCHAR kWideTitle[] = {'T', 't', 0};

// Gives each test the same start. It must run before HandleCases, which copies the record bytes
// into its expectations while the table is being built.
void PrepareCaller() {
    std::memset(&caller, 0, sizeof caller);
    caller.records[0].EventType = KEY_EVENT;
    // The fields hold different values, so a field that was swapped or shifted on its way to the
    // driver would change the bytes.
    caller.records[0].Event.KeyEvent = {1, 2, 0x41, 0x1E, {'a'}, 0x10};
    caller.records[1].EventType = MOUSE_EVENT;
    caller.records[1].Event.MouseEvent = {{7, 8}, 1, 0, 2};
    caller.region = {1, 2, 3, 4};
    caller.cursor = {25, 1};
    caller.scroll = {0, 1, 10, 11};
    caller.clip = {0, 0, 79, 24};
    caller.window = {0, 0, 79, 24};
}

// A buffer of the library's own (a local of the export): only its presence is checked.
const char kOwnBufferTag = 0;
// A marker compared by address. It differs from null and from the caller's buffers, so one pointer
// field can say absent, the library's own, or exactly this buffer.
const void *const kOwn = &kOwnBufferTag;

// One export call and the request it must produce. The same record serves exports that take a
// handle and exports that open the device themselves.
struct WireCase {
    const char *name;
    // The device cases ignore the handle they are given.
    std::function<void(HANDLE)> call;
    DWORD code;
    std::vector<uint8_t> input;  // the bytes the driver reads
    // The size argument as the export passes it, which is often not the length of the input.
    // WriteConsoleInputA passes 2, a record count, for 40 bytes, and ReadConsoleOutputA passes 4
    // for a block of 16 bytes. These odd values are part of the format and must be kept.
    DWORD input_size;
    const void *input_pointer;   // null: no input buffer; kOwn: the library's own
    const void *output_pointer;  // likewise
    // Likewise in the request's own unit: the peeks pass 3 records, GetConsoleMode 4 bytes.
    DWORD output_size;
    std::vector<const void *> mapped;  // pointers mapped for the current process, in order
};

#define X(name) PORT_EXPORT(name)

// Exports that work on the handle they are given. The A and W forms share a code where records,
// cells or a scroll are passed; where text is passed, each form has a code of its own.
std::vector<WireCase> HandleCases() {
    // The lambdas copy this pointer, since they run after the function has returned. The global
    // caller needs no capture.
    DWORD *count = &caller.count;
    return {
        {"PeekConsoleInputA",
         [=](HANDLE h) { X(PeekConsoleInputA)
                         (h, caller.records, 3, count); },
         0x010201B8,
         Bytes().Word(3),
         4,
         kOwn,
         caller.records,
         3,
         {}},
        {"PeekConsoleInputW",
         [=](HANDLE h) { X(PeekConsoleInputW)
                         (h, caller.records, 3, count); },
         0x010201B8,
         Bytes().Word(3),
         4,
         kOwn,
         caller.records,
         3,
         {}},
        {"ReadConsoleInputA",
         [=](HANDLE h) { X(ReadConsoleInputA)
                         (h, caller.records, 3, count); },
         0x010201BC,
         {},
         3,
         caller.records,
         count,
         4,
         {}},
        {"ReadConsoleInputW",
         [=](HANDLE h) { X(ReadConsoleInputW)
                         (h, caller.records, 3, count); },
         0x010201BC,
         {},
         3,
         caller.records,
         count,
         4,
         {}},
        {"WriteConsoleInputA",
         [=](HANDLE h) { X(WriteConsoleInputA)
                         (h, caller.records, 2, count); },
         0x010201C0,
         Bytes().Raw(caller.records, 40),
         2,
         caller.records,
         count,
         4,
         {}},
        {"WriteConsoleInputW",
         [=](HANDLE h) { X(WriteConsoleInputW)
                         (h, caller.records, 2, count); },
         0x010201C0,
         Bytes().Raw(caller.records, 40),
         2,
         caller.records,
         count,
         4,
         {}},
        {"ReadConsoleOutputA",
         [=](HANDLE h) {
             // The arguments travel as one block: cell pointer, buffer size, buffer coordinate,
             // region pointer, 4 bytes each. Both pointers sit inside the block instead of being
             // passed as request buffers, so both must be mapped, cells before region.
             X(ReadConsoleOutputA)(h, caller.cells, COORD{2, 2}, COORD{0, 1}, &caller.region);
         },
         0x010201C4,
         Bytes().Pointer(caller.cells).Coord(2, 2).Coord(0, 1).Pointer(&caller.region),
         4,
         kOwn,
         nullptr,
         0,
         {caller.cells, &caller.region}},
        {"ReadConsoleOutputW",
         [=](HANDLE h) {
             // Same code and same block as the A form, so the request does not tell the driver
             // which of the two was called.
             X(ReadConsoleOutputW)(h, caller.cells, COORD{2, 2}, COORD{0, 1}, &caller.region);
         },
         0x010201C4,
         Bytes().Pointer(caller.cells).Coord(2, 2).Coord(0, 1).Pointer(&caller.region),
         4,
         kOwn,
         nullptr,
         0,
         {caller.cells, &caller.region}},
        {"WriteConsoleOutputA",
         [=](HANDLE h) {
             // The coordinate -1 goes out as FF FF, unchecked and unclamped. The block has the
             // same layout as for reading; the code alone tells the direction.
             X(WriteConsoleOutputA)(h, caller.cells, COORD{4, 1}, COORD{-1, 0}, &caller.region);
         },
         0x010201C8,
         Bytes().Pointer(caller.cells).Coord(4, 1).Coord(-1, 0).Pointer(&caller.region),
         4,
         kOwn,
         nullptr,
         0,
         {caller.cells, &caller.region}},
        {"WriteConsoleOutputW",
         [=](HANDLE h) {
             X(WriteConsoleOutputW)(h, caller.cells, COORD{4, 1}, COORD{-1, 0}, &caller.region);
         },
         0x010201C8,
         Bytes().Pointer(caller.cells).Coord(4, 1).Coord(-1, 0).Pointer(&caller.region),
         4,
         kOwn,
         nullptr,
         0,
         {caller.cells, &caller.region}},
        {"ReadConsoleOutputCharacterW",
         [=](HANDLE h) {
             // The text comes back through the mapped pointer in the block, while the request's
             // output buffer is just the count. The length 5 is in characters, not bytes.
             X(ReadConsoleOutputCharacterW)(h, caller.wide_chars, 5, COORD{3, 4}, count);
         },
         0x010201CC,
         Bytes().Pointer(caller.wide_chars).Word(5).Coord(3, 4),
         4,
         kOwn,
         count,
         4,
         {caller.wide_chars}},
        {"ReadConsoleOutputCharacterA",
         [=](HANDLE h) {
             // Unlike the cell reads, the narrow form has its own code, as the request holds
             // nothing else that tells the width of a character.
             X(ReadConsoleOutputCharacterA)(h, caller.narrow_chars, 6, COORD{0, 9}, count);
         },
         0x010201D0,
         Bytes().Pointer(caller.narrow_chars).Word(6).Coord(0, 9),
         4,
         kOwn,
         count,
         4,
         {caller.narrow_chars}},
        {"ReadConsoleOutputAttribute",
         [=](HANDLE h) {
             // The length counts attributes: 4 of them take up 8 bytes in the caller's array.
             X(ReadConsoleOutputAttribute)(h, caller.attributes, 4, COORD{1, 1}, count);
         },
         0x010201D4,
         Bytes().Pointer(caller.attributes).Word(4).Coord(1, 1),
         4,
         kOwn,
         count,
         4,
         {caller.attributes}},
        {"WriteConsoleOutputCharacterW",
         [=](HANDLE h) {
             // Text to be written is mapped just like text to be read, and the block has the same
             // layout.
             X(WriteConsoleOutputCharacterW)(h, kHi, 2, COORD{10, 20}, count);
         },
         0x010201D8,
         Bytes().Pointer(kHi).Word(2).Coord(10, 20),
         4,
         kOwn,
         count,
         4,
         {kHi}},
        {"WriteConsoleOutputCharacterA",
         [=](HANDLE h) {
             X(WriteConsoleOutputCharacterA)(h, "abc", 3, COORD{0, 0}, count);
         },
         0x010201DC,
         Bytes().Pointer("abc").Word(3).Coord(0, 0),
         4,
         kOwn,
         count,
         4,
         {"abc"}},
        {"WriteConsoleOutputAttribute",
         [=](HANDLE h) {
             // Two of the four attributes are written, so the length must come from the argument
             // and not from the size of the array.
             X(WriteConsoleOutputAttribute)(h, caller.attributes, 2, COORD{5, 6}, count);
         },
         0x010201E0,
         Bytes().Pointer(caller.attributes).Word(2).Coord(5, 6),
         4,
         kOwn,
         count,
         4,
         {caller.attributes}},
        {"FillConsoleOutputCharacterW",
         [=](HANDLE h) {
             // The character is sent by value in the first four bytes, 3A 26 00 00, so there is no
             // caller pointer in the block and nothing to map.
             X(FillConsoleOutputCharacterW)(h, 0x263A, 7, COORD{1, 2}, count);
         },
         0x010201E4,
         Bytes().Half(0x263A).Half(0).Word(7).Coord(1, 2),
         4,
         kOwn,
         count,
         4,
         {}},
        {"FillConsoleOutputCharacterA (sign-extended)",
         [=](HANDLE h) {
             // CHAR is signed, so 0xE9 is -23 and widens to FFE9. The widening stops at 16 bits:
             // the upper half stays 0, and FFFFFFE9 would be wrong.
             X(FillConsoleOutputCharacterA)(h, static_cast<CHAR>(0xE9), 80, COORD{0, 3}, count);
         },
         0x010201E8,
         Bytes().Half(0xFFE9).Half(0).Word(80).Coord(0, 3),
         4,
         kOwn,
         count,
         4,
         {}},
        {"FillConsoleOutputCharacterA",
         [=](HANDLE h) {
             // A character below 0x80 has no sign to extend, so 'A' arrives as 0041 under the same
             // code.
             X(FillConsoleOutputCharacterA)(h, 'A', 1, COORD{2, 0}, count);
         },
         0x010201E8,
         Bytes().Half(0x0041).Half(0).Word(1).Coord(2, 0),
         4,
         kOwn,
         count,
         4,
         {}},
        {"FillConsoleOutputAttribute",
         [=](HANDLE h) {
             // The attribute takes the place of the character, with its upper half zero. The count
             // 2000 goes out as D0 07 00 00.
             X(FillConsoleOutputAttribute)(h, 0x1F, 2000, COORD{0, 0}, count);
         },
         0x010201EC,
         Bytes().Half(0x001F).Half(0).Word(2000).Coord(0, 0),
         4,
         kOwn,
         count,
         4,
         {}},
        {"GetConsoleMode",
         [=](HANDLE h) { X(GetConsoleMode)
                         (h, &caller.mode); },
         0x010201F0,
         {},
         0,
         nullptr,
         &caller.mode,
         4,
         {}},
        {"GetNumberOfConsoleInputEvents",
         [=](HANDLE h) { X(GetNumberOfConsoleInputEvents)
                         (h, count); },
         0x010201F4,
         {},
         0,
         nullptr,
         count,
         4,
         {}},
        {"GetConsoleScreenBufferInfo",
         [=](HANDLE h) { X(GetConsoleScreenBufferInfo)
                         (h, &caller.info); },
         0x010201F8,
         {},
         0,
         nullptr,
         &caller.info,
         22,
         {}},
        {"GetLargestConsoleWindowSize",
         [=](HANDLE h) { X(GetLargestConsoleWindowSize)
                         (h); },
         0x010201FC,
         {},
         0,
         nullptr,
         kOwn,
         0,
         {}},
        {"GetConsoleCursorInfo",
         [=](HANDLE h) { X(GetConsoleCursorInfo)
                         (h, &caller.cursor); },
         0x01020200,
         {},
         0,
         nullptr,
         &caller.cursor,
         8,
         {}},
        {"SetConsoleMode",
         [=](HANDLE h) { X(SetConsoleMode)
                         (h, 0x12345678); },
         0x01020208,
         Bytes().Word(0x12345678),
         4,
         kOwn,
         nullptr,
         0,
         {}},
        {"SetConsoleActiveScreenBuffer",
         [=](HANDLE h) { X(SetConsoleActiveScreenBuffer)
                         (h); },
         0x0102020C,
         {},
         4,
         kOwn,
         nullptr,
         0,
         {}},  // input: the handle itself, checked below
        {"FlushConsoleInputBuffer",
         [=](HANDLE h) { X(FlushConsoleInputBuffer)
                         (h); },
         0x01020210,
         {},
         0,
         nullptr,
         nullptr,
         0,
         {}},
        {"SetConsoleScreenBufferSize",
         [=](HANDLE h) {
             // The coordinate is passed by value, so the driver reads the library's own copy, X
             // first: 50 00 19 00.
             X(SetConsoleScreenBufferSize)(h, COORD{80, 25});
         },
         0x01020214,
         Bytes().Coord(80, 25),
         4,
         kOwn,
         nullptr,
         0,
         {}},
        {"SetConsoleCursorPosition",
         [=](HANDLE h) {
             // A negative column is passed on as FF FF; judging the range is left to the driver.
             X(SetConsoleCursorPosition)(h, COORD{-1, 3});
         },
         0x01020218,
         Bytes().Coord(-1, 3),
         4,
         kOwn,
         nullptr,
         0,
         {}},
        {"SetConsoleCursorInfo",
         [=](HANDLE h) { X(SetConsoleCursorInfo)
                         (h, &caller.cursor); },
         0x0102021C,
         Bytes().Word(25).Word(1),
         8,
         &caller.cursor,
         nullptr,
         0,
         {}},
        {"ScrollConsoleScreenBufferA",
         [=](HANDLE h) {
             // Three pointers and a coordinate make 16 bytes, and here the size sent really is 16.
             // The pointers sit inside the block as they do for the cell transfers, yet the
             // mapping log must stay empty.
             X(ScrollConsoleScreenBufferA)
             (h, &caller.scroll, &caller.clip, COORD{5, 6}, &caller.fill);
         },
         0x01020220,
         Bytes().Pointer(&caller.scroll).Pointer(&caller.clip).Coord(5, 6).Pointer(&caller.fill),
         16,
         kOwn,
         nullptr,
         0,
         {}},
        {"ScrollConsoleScreenBufferW",
         [=](HANDLE h) {
             // A missing clip rectangle is sent as a zero word in its usual place, so the fields
             // behind it do not move. The row offset -2 goes out as FE FF.
             X(ScrollConsoleScreenBufferW)(h, &caller.scroll, nullptr, COORD{0, -2}, &caller.fill);
         },
         0x01020220,
         Bytes().Pointer(&caller.scroll).Word(0).Coord(0, -2).Pointer(&caller.fill),
         16,
         kOwn,
         nullptr,
         0,
         {}},
        {"SetConsoleWindowInfo",
         [=](HANDLE h) { X(SetConsoleWindowInfo)
                         (h, TRUE, &caller.window); },
         0x01020224,
         Bytes().Coord(0, 0).Coord(79, 24),
         8,
         &caller.window,
         nullptr,
         0,
         {}},
        {"SetConsoleTextAttribute",
         [=](HANDLE h) { X(SetConsoleTextAttribute)
                         (h, 0x0107); },
         0x01020228,
         Bytes().Half(0x0107),
         2,
         kOwn,
         nullptr,
         0,
         {}},
        {"ReadConsoleW",
         [=](HANDLE h) { X(ReadConsoleW)
                         (h, caller.wide_chars, 5, count, nullptr); },
         0x01020240,
         {},
         5,
         caller.wide_chars,
         count,
         4,
         {}},
        {"ReadConsoleA",
         [=](HANDLE h) { X(ReadConsoleA)
                         (h, caller.narrow_chars, 7, count, nullptr); },
         0x01020244,
         {},
         7,
         caller.narrow_chars,
         count,
         4,
         {}},
        {"WriteConsoleW",
         [=](HANDLE h) { X(WriteConsoleW)
                         (h, kHi, 2, count, nullptr); },
         0x01020248,
         Bytes().Half('h').Half('i'),
         2,
         kHi,
         count,
         4,
         {}},
        {"WriteConsoleA",
         [=](HANDLE h) { X(WriteConsoleA)
                         (h, "abc", 3, count, nullptr); },
         0x0102024C,
         Bytes().Raw("abc", 3),
         3,
         "abc",
         count,
         4,
         {}},
    };
}

// Exports without a handle parameter. They open the device for the one request and close it again,
// which the tests check apart from the wire format. GenerateConsoleCtrlEvent and the title setters
// pass an input size of 0 although the driver reads 8 bytes for the event and the whole text for a
// title. The title getters pass the caller's length unchanged, so for the W form 10 means
// characters.
std::vector<WireCase> DeviceCases() {
    DWORD *count = &caller.count;
    return {
        {"GetNumberOfConsoleMouseButtons",
         [=](HANDLE) { X(GetNumberOfConsoleMouseButtons)
                       (count); },
         0x01020204,
         {},
         0,
         nullptr,
         count,
         4,
         {}},
        {"GenerateConsoleCtrlEvent",
         [=](HANDLE) { X(GenerateConsoleCtrlEvent)
                       (CTRL_BREAK_EVENT, 77); },
         0x0102022C,
         Bytes().Word(1).Word(77),
         0,
         kOwn,
         nullptr,
         0,
         {}},
        {"SetConsoleTitleW",
         [=](HANDLE) { X(SetConsoleTitleW)
                       (kWideTitle); },
         0x01020230,
         Bytes().Half('T').Half('t').Half(0),
         0,
         kWideTitle,
         nullptr,
         0,
         {}},
        {"SetConsoleTitleA",
         [=](HANDLE) { X(SetConsoleTitleA)
                       ("Tt"); },
         0x01020234,
         Bytes().Raw("Tt", 3),
         0,
         "Tt",
         nullptr,
         0,
         {}},
        {"GetConsoleTitleW",
         [=](HANDLE) { X(GetConsoleTitleW)
                       (caller.title, 10); },
         0x01020238,
         {},
         0,
         nullptr,
         caller.title,
         10,
         {}},
        {"GetConsoleTitleA",
         [=](HANDLE) { X(GetConsoleTitleA)
                       (caller.narrow_title, 9); },
         0x0102023C,
         {},
         0,
         nullptr,
         caller.narrow_title,
         9,
         {}},
    };
}

// Checks one of the request's two buffers against the table's three cases: null must be absent,
// kOwn must be present at whatever address, and a caller's buffer must be that very address. The
// last case fails if an export puts a copy in between.
void ExpectBuffer(const char *which, const void *expected, bool present, const void *actual) {
    SCOPED_TRACE(which);
    if (expected == nullptr) {
        EXPECT_FALSE(present);
    } else {
        EXPECT_TRUE(present);
        // A local of the export has an address the table cannot know.
        if (expected != kOwn) {
            EXPECT_EQ(actual, expected);
        }
    }
}

// Compares one recorded request with its table row. The mapping log has to be cleared before the
// call, because it is compared as a whole.
void ExpectRequest(const WireCase &wire, const wce::ConsoleRequest &request, HANDLE handle) {
    EXPECT_EQ(request.handle, handle);
    EXPECT_EQ(request.code, wire.code);
    // This request carries the handle, which was not known when the table was built. The row
    // leaves its input empty, and ActiveScreenBufferSendsTheHandleValue checks the bytes.
    if (wire.code != 0x0102020C) {
        EXPECT_EQ(request.input, wire.input);
    }
    EXPECT_EQ(request.input_size, wire.input_size);
    EXPECT_EQ(request.output_size, wire.output_size);
    ExpectBuffer("input buffer", wire.input_pointer, request.has_input, request.input_pointer);
    ExpectBuffer("output buffer", wire.output_pointer, request.has_output, request.output_pointer);
    // A place for the returned count must be given even by exports whose own parameters have none,
    // such as SetConsoleMode, and no request may be overlapped.
    EXPECT_TRUE(request.has_returned);
    EXPECT_FALSE(request.has_overlapped);
    // Equal vectors mean the same pointers in the same order, with none mapped twice and none in
    // addition.
    EXPECT_EQ(wce::MappingLog(), wire.mapped);
}

class ConsoleWire : public testing::Test {
protected:
    void SetUp() override {
        consoletest::StartConsole();
        // Has to come before the tests build their tables, which copy the record bytes.
        PrepareCaller();
    }
};

TEST_F(ConsoleWire, EveryRequestOnTheCallersHandle) {
    HANDLE console = PORT_EXPORT(GetStdHandle)(STD_OUTPUT_HANDLE);
    for (const WireCase &wire : HandleCases()) {
        SCOPED_TRACE(wire.name);
        // Both logs are emptied for each row, so what is found afterwards belongs to this one
        // call.
        Driver().Reset();
        wce::ClearMappingLog();
        wire.call(console);
        std::vector<wce::ConsoleRequest> requests = Driver().Requests();
        // Ends the whole test if it fails, as the next step reads the first request.
        ASSERT_EQ(requests.size(), 1u);
        ExpectRequest(wire, requests[0], console);
        // The caller's handle is used as it is: no device is opened in its place, and it is left
        // open.
        EXPECT_TRUE(Driver().Opens().empty());
        EXPECT_TRUE(Driver().Closes().empty());
    }
}

TEST_F(ConsoleWire, ActiveScreenBufferSendsTheHandleValue) {
    HANDLE console = PORT_EXPORT(GetStdHandle)(STD_ERROR_HANDLE);
    Driver().Reset();
    PORT_EXPORT(SetConsoleActiveScreenBuffer)(console);
    ASSERT_EQ(Driver().Requests().size(), 1u);
    // The four input bytes are the value of the handle itself, not the address of a variable that
    // holds it.
    EXPECT_EQ(Driver().Requests()[0].input, std::vector<uint8_t>(Bytes().Pointer(console)));
}

TEST_F(ConsoleWire, EveryRequestOnTheDeviceOpenedForIt) {
    for (const WireCase &wire : DeviceCases()) {
        SCOPED_TRACE(wire.name);
        Driver().Reset();
        wce::ClearMappingLog();
        // The null handle shows that the call cannot be using a handle from the test.
        wire.call(nullptr);
        std::vector<wce::ConsoleOpen> opens = Driver().Opens();
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].name, consoletest::Wide("CON1:"));
        // The open arguments are the same for each export in the table, the title getters
        // included, although those ask the driver for data.
        EXPECT_EQ(opens[0].access, 0x40000000u);
        EXPECT_EQ(opens[0].share, 2u);
        EXPECT_EQ(opens[0].security, nullptr);
        EXPECT_EQ(opens[0].disposition, 3u);
        EXPECT_EQ(opens[0].flags, 0x80u);
        EXPECT_EQ(opens[0].template_file, nullptr);
        std::vector<wce::ConsoleRequest> requests = Driver().Requests();
        ASSERT_EQ(requests.size(), 1u);
        // The request must go to the handle this open returned, not to one of the standard
        // handles.
        ExpectRequest(wire, requests[0], opens[0].result);
        // Closed exactly once, so repeated calls do not pile up open handles.
        EXPECT_EQ(Driver().Closes(), std::vector<HANDLE>{opens[0].result});
    }
}

TEST_F(ConsoleWire, DeviceExportsSendNothingWhenTheDeviceDoesNotOpen) {
    for (const WireCase &wire : DeviceCases()) {
        SCOPED_TRACE(wire.name);
        Driver().Reset();
        // Comes after the reset, so that the reset cannot take the order back.
        Driver().FailNextOpen(ERROR_ACCESS_DENIED);
        wire.call(nullptr);
        // A failed open is not tried again.
        EXPECT_EQ(Driver().Opens().size(), 1u);
        EXPECT_TRUE(Driver().Requests().empty());
        // The invalid handle a failed open returns must not be handed to the close.
        EXPECT_TRUE(Driver().Closes().empty());
    }
}

TEST_F(ConsoleWire, CreateConsoleScreenBufferOpensANewBufferAndNamesItToTheDriver) {
    Driver().Reset();
    // Only the address counts; the export must pass it on as it is.
    int security_marker = 0;
    HANDLE buffer =
        PORT_EXPORT(CreateConsoleScreenBuffer)(0xC0000000, 3, &security_marker, 1, nullptr);
    std::vector<wce::ConsoleOpen> opens = Driver().Opens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].name, consoletest::Wide("CON1:"));
    EXPECT_EQ(opens[0].access, 0xC0000000u);
    EXPECT_EQ(opens[0].share, 3u);
    EXPECT_EQ(opens[0].security, &security_marker);
    // The disposition is 1 here, where the device exports open with 3. Access, share mode and
    // security pointer are the caller's own values.
    EXPECT_EQ(opens[0].disposition, 1u);
    EXPECT_EQ(opens[0].flags, 0x80u);
    EXPECT_EQ(opens[0].template_file, nullptr);
    EXPECT_EQ(buffer, opens[0].result);
    std::vector<wce::ConsoleRequest> requests = Driver().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].handle, buffer);
    EXPECT_EQ(requests[0].code, 0x01020250u);
    // The new handle appears twice, as the target of the request and as its four input bytes.
    EXPECT_EQ(requests[0].input, std::vector<uint8_t>(Bytes().Pointer(buffer)));
    EXPECT_EQ(requests[0].input_size, 4u);
    EXPECT_FALSE(requests[0].has_output);
    EXPECT_EQ(requests[0].output_size, 0u);
    // On success the handle stays open and belongs to the caller, so the test closes it itself.
    EXPECT_TRUE(Driver().Closes().empty());
    EXPECT_TRUE(CloseHandle(buffer));
}

TEST_F(ConsoleWire, CreateConsoleScreenBufferFailures) {
    Driver().Reset();
    Driver().FailNextOpen(ERROR_ACCESS_DENIED);
    EXPECT_EQ(PORT_EXPORT(CreateConsoleScreenBuffer)(0x40000000, 0, nullptr, 1, nullptr),
              INVALID_HANDLE_VALUE);
    // Without a handle there is nothing to name to the driver.
    EXPECT_TRUE(Driver().Requests().empty());

    // A refused request: -1, and the new handle is closed again.
    Driver().Reset();
    wce::ConsoleAnswer refused;
    refused.result = FALSE;
    refused.last_error = ERROR_NOT_SUPPORTED;
    Driver().Script(refused);
    EXPECT_EQ(PORT_EXPORT(CreateConsoleScreenBuffer)(0x40000000, 0, nullptr, 1, nullptr),
              INVALID_HANDLE_VALUE);
    // The driver's error must survive the close that follows the refusal.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    ASSERT_EQ(Driver().Opens().size(), 1u);
    EXPECT_EQ(Driver().Closes(), std::vector<HANDLE>{Driver().Opens()[0].result});
}

}  // namespace
