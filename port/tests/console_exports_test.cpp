// What the console exports make of the driver's answers, and the exports
// that never reach the driver.
#include <gtest/gtest.h>

#include "consoletest.h"

using consoletest::Bytes;
using consoletest::Driver;

namespace {

// Puts scripted answers into the driver, calls an export, and checks what it returns along with
// the requests that arrived. Answers are used in the order they were scripted, so a call that
// sends two requests, as _kbhit does, needs both scripted before it starts. The tests share one
// driver: the fixture resets it before each test, and the _isatty and _kbhit tables reset it again
// per row, so that an answer one row leaves unused cannot serve the next. Failed answers carry
// ERROR_GEN_FAILURE, which the last-error test looks for.
wce::ConsoleAnswer Answer(BOOL result, std::vector<uint8_t> output = {}) {
    wce::ConsoleAnswer answer;
    answer.result = result;
    answer.last_error = result ? 0 : ERROR_GEN_FAILURE;
    answer.output = std::move(output);
    return answer;
}

// An answer that reports a count but writes no output, so a number the export stores must come
// from the returned count. The result keeps its default, which the peek test expects to be
// success.
wce::ConsoleAnswer Returning(DWORD returned) {
    wce::ConsoleAnswer answer;
    answer.set_returned = true;
    answer.returned = returned;
    return answer;
}

class ConsoleExports : public testing::Test {
protected:
    void SetUp() override {
        consoletest::StartConsole();
        // Comes after the start, so that requests and opens recorded until then do not disturb
        // tests that compare the whole list.
        Driver().Reset();
    }
};

TEST_F(ConsoleExports, StandardHandlesComeFromTheStandardStreams) {
    auto get_std_handle = PORT_EXPORT(GetStdHandle);
    // The rows at -13 and -9 lie just outside the three standard values -12 to -10, so an
    // off-by-one range check would show.
    const struct {
        DWORD which;
        HANDLE expected;
    } cases[] = {
        {STD_INPUT_HANDLE, _fileno(_getstdfilex(0))},
        {STD_OUTPUT_HANDLE, _fileno(_getstdfilex(1))},
        {STD_ERROR_HANDLE, _fileno(_getstdfilex(2))},
        {static_cast<DWORD>(-13), INVALID_HANDLE_VALUE},
        {static_cast<DWORD>(-9), INVALID_HANDLE_VALUE},
        {0, INVALID_HANDLE_VALUE},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(static_cast<int>(row.which));
        EXPECT_EQ(get_std_handle(row.which), row.expected);
    }
    // The table alone would also pass if the streams all shared one handle.
    EXPECT_NE(get_std_handle(STD_INPUT_HANDLE), get_std_handle(STD_OUTPUT_HANDLE));
}

TEST_F(ConsoleExports, ExportsThatDoNotReachTheDriver) {
    // Cleared first, so that the 120 below has to come from SetStdHandle itself.
    SetLastError(0);
    EXPECT_EQ(PORT_EXPORT(SetStdHandle)(STD_OUTPUT_HANDLE, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), 120u);
    EXPECT_EQ(PORT_EXPORT(AllocConsole)(), TRUE);
    EXPECT_EQ(PORT_EXPORT(FreeConsole)(), TRUE);
    EXPECT_EQ(PORT_EXPORT(SetConsoleCP)(437), TRUE);
    EXPECT_EQ(PORT_EXPORT(SetConsoleOutputCP)(437), TRUE);
    // Expected is the system's ANSI code page, not the 437 just handed to the setters, although
    // both setters reported success.
    EXPECT_EQ(PORT_EXPORT(GetConsoleCP)(), GetACP());
    EXPECT_EQ(PORT_EXPORT(GetConsoleOutputCP)(), GetACP());
    PORT_EXPORT(__consoleexit)();
    EXPECT_TRUE(Driver().Requests().empty());
    // Some exports open the device themselves before sending anything, so an empty request list
    // alone would not prove that the driver was left alone.
    EXPECT_TRUE(Driver().Opens().empty());
}

TEST_F(ConsoleExports, PeekStoresTheReturnedCountOrZeroOnFailure) {
    auto peek = PORT_EXPORT(PeekConsoleInputA);
    HANDLE input = PORT_EXPORT(GetStdHandle)(STD_INPUT_HANDLE);
    INPUT_RECORD records[4] = {};
    // 99 is neither 2 nor 0, so each check proves that the export wrote the count; it is set again
    // before each failing call.
    DWORD read = 99;

    Driver().Script(Returning(2));
    EXPECT_TRUE(peek(input, records, 4, &read));
    EXPECT_EQ(read, 2u);

    read = 99;
    Driver().Script(Answer(FALSE));
    EXPECT_FALSE(peek(input, records, 4, &read));
    EXPECT_EQ(read, 0u);

    read = 99;  // a handle that names no device fails in the platform call itself
    EXPECT_FALSE(
        PORT_EXPORT(PeekConsoleInputW)(reinterpret_cast<HANDLE>(0x1234), records, 4, &read));
    EXPECT_EQ(read, 0u);
}

TEST_F(ConsoleExports, RequestsReturnTheDriversResultAndLastError) {
    HANDLE output = PORT_EXPORT(GetStdHandle)(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // The mode arrives as the driver's four output bytes, 1F 00 00 00, not through the returned
    // count.
    Driver().Script(Answer(TRUE, Bytes().Word(0x1F)));
    EXPECT_TRUE(PORT_EXPORT(GetConsoleMode)(output, &mode));
    EXPECT_EQ(mode, 0x1Fu);
    Driver().Script(Answer(FALSE));
    SetLastError(0);
    EXPECT_FALSE(PORT_EXPORT(SetConsoleMode)(output, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
}

TEST_F(ConsoleExports, LargestWindowSizeIsTheCoordinateTheDriverWrites) {
    auto largest = PORT_EXPORT(GetLargestConsoleWindowSize);
    HANDLE output = PORT_EXPORT(GetStdHandle)(STD_OUTPUT_HANDLE);
    Driver().Script(Answer(TRUE, Bytes().Coord(132, 50)));
    COORD size = largest(output);
    EXPECT_EQ(size.X, 132);
    EXPECT_EQ(size.Y, 50);
    // A refused request must give 0 by 0, not whatever the export's result area happened to hold.
    Driver().Script(Answer(FALSE));
    size = largest(output);
    EXPECT_EQ(size.X, 0);
    EXPECT_EQ(size.Y, 0);
}

TEST_F(ConsoleExports, ConsoleTitleResultIsTheReturnedSize) {
    WCHAR title[8] = {};
    // Three 16-bit units make 6 bytes. The export returns this byte count, terminator included,
    // not the two characters of "ok".
    wce::ConsoleAnswer answer = Answer(TRUE, Bytes().Half('o').Half('k').Half(0));
    Driver().Script(answer);
    EXPECT_EQ(PORT_EXPORT(GetConsoleTitleW)(title, 8), 6u);
    EXPECT_EQ(title[0], 'o');
    EXPECT_EQ(title[1], 'k');
    CHAR narrow[8] = {};
    Driver().Script(Answer(FALSE));
    EXPECT_EQ(PORT_EXPORT(GetConsoleTitleA)(narrow, 8), 0u);
    // The title exports open the device on their own, so a failed open is a second way to end with
    // size 0.
    Driver().FailNextOpen(ERROR_ACCESS_DENIED);
    EXPECT_EQ(PORT_EXPORT(GetConsoleTitleA)(narrow, 8), 0u);
}

TEST_F(ConsoleExports, IsattyAsksTheDeviceForItsKind) {
    auto isatty = PORT_EXPORT(_isatty);
    HANDLE output = PORT_EXPORT(GetStdHandle)(STD_OUTPUT_HANDLE);
    // _isatty takes an int, and the same number must reach the driver as the request's handle.
    const int handle = static_cast<int>(reinterpret_cast<intptr_t>(output));
    const struct {
        const char *name;
        wce::ConsoleAnswer answer;
        // A match needs a successful request and exactly the bytes "CON:". The refused row writes
        // these bytes and still expects 0, so looking at the buffer without the result would fail
        // it.
        int expected;
    } cases[] = {
        {"console", Answer(TRUE, Bytes().Raw("CON:", 4)), 1},
        {"serial port", Answer(TRUE, Bytes().Raw("COM1", 4)), 0},
        {"lower case", Answer(TRUE, Bytes().Raw("con:", 4)), 0},
        {"nothing written", Answer(TRUE), 0},
        {"refused", Answer(FALSE, Bytes().Raw("CON:", 4)), 0},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        Driver().Reset();
        Driver().Script(row.answer);
        EXPECT_EQ(isatty(handle), row.expected);
        std::vector<wce::ConsoleRequest> requests = Driver().Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].handle, output);
        EXPECT_EQ(requests[0].code, 0x01020198u);
        EXPECT_FALSE(requests[0].has_input);
        EXPECT_EQ(requests[0].input_size, 0u);
        EXPECT_EQ(requests[0].output_size, 4u);
    }
    EXPECT_EQ(isatty(0x1234), 0);  // no device behind it
}

INPUT_RECORD Key(BOOL down) {
    INPUT_RECORD record = {};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    return record;
}

// The first four bytes of the event are the mouse position, zero here, so this record would read
// as a key-up even without a check of its type. The focus record below is the one that tests the
// type check.
INPUT_RECORD Mouse() {
    INPUT_RECORD record = {};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwButtonState = 1;
    return record;
}

// A key-down flag of another event type at the key event's offset does not count.
INPUT_RECORD FocusWithFlagSet() {
    INPUT_RECORD record = {};
    record.EventType = FOCUS_EVENT;
    record.Event.FocusEvent.bSetFocus = TRUE;
    return record;
}

// Lays the records end to end as they lie in memory, 20 bytes each, the way the driver writes them
// into the peek area.
std::vector<uint8_t> RecordBytes(const std::vector<INPUT_RECORD> &records) {
    Bytes bytes;
    for (const INPUT_RECORD &record : records) bytes.Raw(&record, sizeof record);
    return bytes;
}

// _kbhit first asks how many events are pending, then peeks at that many and searches them for a
// key-down. With three pending, the key-down in third place must still be found. Zero pending or a
// refused count ends it after one request.
TEST_F(ConsoleExports, KbhitReportsAPendingKeyDown) {
    auto kbhit = PORT_EXPORT(_kbhit);
    const struct {
        const char *name;
        BOOL count_result;
        DWORD pending;
        BOOL peek_result;
        std::vector<INPUT_RECORD> records;
        // The count the peek claims to have delivered, set apart from the records really written.
        // A claim of 0, or of 2 when 1 was pending, must give 0 although a key-down lies in the
        // area.
        DWORD reported;
        int expected;
        size_t requests;
    } cases[] = {
        {"key down", TRUE, 1, TRUE, {Key(TRUE)}, 1, 1, 2},
        {"key down after others", TRUE, 3, TRUE, {Mouse(), Key(FALSE), Key(TRUE)}, 3, 1, 2},
        {"only key up", TRUE, 2, TRUE, {Key(FALSE), Key(FALSE)}, 2, 0, 2},
        {"only mouse", TRUE, 1, TRUE, {Mouse()}, 1, 0, 2},
        {"other event with a flag", TRUE, 1, TRUE, {FocusWithFlagSet()}, 1, 0, 2},
        {"nothing pending", TRUE, 0, TRUE, {}, 0, 0, 1},
        {"count refused", FALSE, 1, TRUE, {Key(TRUE)}, 1, 0, 1},
        {"peek refused", TRUE, 1, FALSE, {Key(TRUE)}, 1, 0, 2},
        {"peek reports none", TRUE, 1, TRUE, {Key(TRUE)}, 0, 0, 2},
        {"peek reports more than pending", TRUE, 1, TRUE, {Key(TRUE)}, 2, 0, 2},
    };
    HANDLE input = PORT_EXPORT(GetStdHandle)(STD_INPUT_HANDLE);
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        Driver().Reset();
        Driver().Script(Answer(row.count_result, Bytes().Word(row.pending)));
        wce::ConsoleAnswer peeked = Answer(row.peek_result, RecordBytes(row.records));
        peeked.set_returned = true;
        peeked.returned = row.reported;
        // Scripted even for rows that stop after the first request; the request count then shows
        // that it was not used.
        Driver().Script(peeked);
        EXPECT_EQ(kbhit(), row.expected);
        std::vector<wce::ConsoleRequest> requests = Driver().Requests();
        ASSERT_EQ(requests.size(), row.requests);
        EXPECT_EQ(requests[0].handle, input);
        EXPECT_EQ(requests[0].code, 0x010201F4u);
        if (row.requests == 2) {
            EXPECT_EQ(requests[1].handle, input);
            EXPECT_EQ(requests[1].code, 0x010201B8u);
            EXPECT_EQ(requests[1].input, std::vector<uint8_t>(Bytes().Word(row.pending)));
            // The output size counts records, not bytes: three pending events give 3, not 60.
            EXPECT_EQ(requests[1].output_size, row.pending);
        }
    }
}

TEST_F(ConsoleExports, KbhitGivesUpWhenThePeekAreaCannotBeAllocated) {
    Driver().Script(Answer(TRUE, Bytes().Word(1)));
    wce::FailNextAllocations(1);
    EXPECT_EQ(PORT_EXPORT(_kbhit)(), 0);
    // The one request is the count; without an area to fill, no peek is sent.
    EXPECT_EQ(Driver().Requests().size(), 1u);
    // Withdraws the order in case it was not used up, so that it cannot hit an allocation of a
    // later test.
    wce::FailNextAllocations(0);
}

}  // namespace
