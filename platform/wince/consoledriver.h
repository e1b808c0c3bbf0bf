// The console driver of the layer: a test double that stands behind the
// console device "CON1:" and the standard-stream handles. It records every
// open, request and close, and answers requests from a queue of scripted
// answers; an unscripted request succeeds with no data.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "devio.h"

namespace wce {

// The device path of the console, as GetStdioPathW reports it (5 characters
// and the terminating 0).
extern const WCHAR kConsoleDeviceName[6];

struct ConsoleRequest {
    HANDLE handle;
    DWORD code;
    // The bytes the driver reads from the input buffer: input_size bytes for most
    // codes; the whole record for block, run and fill records (their size field
    // says 4); input_size records or characters for the input-record and
    // character writes; up to the terminating 0 for the titles; 8 for the
    // control event. Empty when the input buffer is where a read request answers.
    std::vector<uint8_t> input;
    DWORD input_size;
    DWORD output_size;
    const void *input_pointer;
    const void *output_pointer;
    bool has_input;
    bool has_output;
    bool has_returned;
    bool has_overlapped;
};

struct ConsoleAnswer {
    BOOL result = TRUE;
    DWORD last_error = 0;         // set when result is FALSE
    std::vector<uint8_t> output;  // copied into the output buffer, up to its room
    std::vector<uint8_t> input;   // copied into the input buffer of a read request
    bool set_returned = false;    // else the returned size is the bytes copied to output
    DWORD returned = 0;
    std::function<void()> during;  // runs inside the request, on the caller's thread
};

struct ConsoleOpen {
    std::vector<WCHAR> name;  // without the terminating 0
    DWORD access;
    DWORD share;
    LPVOID security;
    DWORD disposition;
    DWORD flags;
    HANDLE template_file;
    HANDLE result;  // INVALID_HANDLE_VALUE when refused
};

class ConsoleDriverDouble : public DeviceDriver {
public:
    // Forgets the records and the scripts.
    void Reset();
    void Script(ConsoleAnswer answer);
    // The next open fails with this last error.
    void FailNextOpen(DWORD last_error);

    std::vector<ConsoleRequest> Requests() const;
    std::vector<ConsoleOpen> Opens() const;
    std::vector<HANDLE> Closes() const;

    bool Serves(LPCWSTR name) const override;
    BOOL Open(const OpenRequest &request) override;
    void Opened(const OpenRequest &request, HANDLE handle) override;
    BOOL IoControl(HANDLE handle, DWORD code, LPVOID input, DWORD input_size, LPVOID output,
                   DWORD output_size, LPDWORD returned, LPVOID overlapped) override;
    void Closed(HANDLE handle) override;
};

ConsoleDriverDouble &ConsoleDriver();

}  // namespace wce
