// DOS error codes, as functions 3Dh to 40h return them in AX with carry set.
#pragma once

#include <cstdint>

namespace dos {

enum DosError : uint16_t {
    kFileNotFound = 0x02,
    kPathNotFound = 0x03,
    kTooManyOpenFiles = 0x04,
    kAccessDenied = 0x05,
    kInvalidHandle = 0x06,
    kInvalidAccessCode = 0x0C,
};

// The outcome of a DOS call: on success value is the result for AX, on
// failure it is the error code.
struct DosResult {
    bool ok;
    uint16_t value;
    static DosResult success(uint16_t v) { return {true, v}; }
    static DosResult failure(DosError e) { return {false, e}; }
};

}  // namespace dos
