// Console input exports: input records and character reads.
#include "consoleapi.h"
#include "consolestate.h"

using port::Control;

namespace {

// The record count travels as the request's input, while the records fill its output. The output
// size is given in records too, and the returned size is the number peeked: with count 16 and 3
// events waiting, read becomes 3.
BOOL PeekInput(HANDLE console, INPUT_RECORD *records, DWORD count, LPDWORD events_read) {
    DWORD requested = count;
    DWORD read = 0;
    BOOL result =
        Control(console, port::kPeekInput, &requested, sizeof requested, records, count, &read);
    // The local count lets callers pass null and keeps a failed request from leaving a stale
    // number behind.
    if (events_read != nullptr) *events_read = result ? read : 0;
    return result;
}

// Unlike the peek, the caller's record array goes in the input position although the driver fills
// it; the output is just the DWORD that receives the number read.
BOOL ReadInput(HANDLE console, INPUT_RECORD *records, DWORD count, LPDWORD events_read) {
    return Control(console, port::kReadInput, records, count, events_read, sizeof(DWORD));
}

BOOL WriteInput(HANDLE console, const INPUT_RECORD *records, DWORD count, LPDWORD events_written) {
    // The cast only fits Control's untyped parameter; the records are the data to be queued.
    return Control(console, port::kWriteInput, const_cast<INPUT_RECORD *>(records), count,
                   events_written, sizeof(DWORD));
}

}  // namespace

// Both peek forms share one request, so no character conversion happens on this side. The same
// holds for the read and write pairs below.
extern "C" BOOL PeekConsoleInputA(HANDLE console, INPUT_RECORD *records, DWORD count,
                                  LPDWORD events_read) {
    return PeekInput(console, records, count, events_read);
}

extern "C" BOOL PeekConsoleInputW(HANDLE console, INPUT_RECORD *records, DWORD count,
                                  LPDWORD events_read) {
    return PeekInput(console, records, count, events_read);
}

extern "C" BOOL ReadConsoleInputA(HANDLE console, INPUT_RECORD *records, DWORD count,
                                  LPDWORD events_read) {
    return ReadInput(console, records, count, events_read);
}

extern "C" BOOL ReadConsoleInputW(HANDLE console, INPUT_RECORD *records, DWORD count,
                                  LPDWORD events_read) {
    return ReadInput(console, records, count, events_read);
}

extern "C" BOOL WriteConsoleInputA(HANDLE console, const INPUT_RECORD *records, DWORD count,
                                   LPDWORD events_written) {
    return WriteInput(console, records, count, events_written);
}

extern "C" BOOL WriteConsoleInputW(HANDLE console, const INPUT_RECORD *records, DWORD count,
                                   LPDWORD events_written) {
    return WriteInput(console, records, count, events_written);
}

extern "C" BOOL GetNumberOfConsoleInputEvents(HANDLE console, LPDWORD count) {
    return Control(console, port::kGetInputEvents, nullptr, 0, count, sizeof(DWORD));
}

extern "C" BOOL FlushConsoleInputBuffer(HANDLE console) {
    return Control(console, port::kFlushInput, nullptr, 0, nullptr, 0);
}

// The buffer takes the input position as in ReadInput, and count is passed on unscaled. The wide
// and narrow reads differ only in their request code.
extern "C" BOOL ReadConsoleW(HANDLE console, LPVOID buffer, DWORD count, LPDWORD count_read,
                             LPVOID) {
    return Control(console, port::kReadConsoleW, buffer, count, count_read, sizeof(DWORD));
}

extern "C" BOOL ReadConsoleA(HANDLE console, LPVOID buffer, DWORD count, LPDWORD count_read,
                             LPVOID) {
    return Control(console, port::kReadConsoleA, buffer, count, count_read, sizeof(DWORD));
}
