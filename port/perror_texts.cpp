// The error texts, indexed by error number; entry 43 serves every number
// outside 0-42.
#include "errno_crt.h"

namespace port_errno {

namespace {

// A row's position is its error number, so a text can be reworded but not moved or dropped.
// Numbers 15, 26, 35 and 37 keep an "Unknown error" row of their own just to hold the later texts
// in place.
const char *const error_texts[] = {
    "No error",                             // 0
    "Operation not permitted",              // 1
    "No such file or directory",            // 2
    "No such process",                      // 3
    "Interrupted function call",            // 4
    "Input/output error",                   // 5
    "No such device or address",            // 6
    "Arg list too long",                    // 7
    "Exec format error",                    // 8
    "Bad file descriptor",                  // 9
    "No child processes",                   // 10
    "Resource temporarily unavailable",     // 11
    "Not enough space",                     // 12
    "Permission denied",                    // 13
    "Bad address",                          // 14
    "Unknown error",                        // 15
    "Resource device",                      // 16
    "File exists",                          // 17
    "Improper link",                        // 18
    "No such device",                       // 19
    "Not a directory",                      // 20
    "Is a directory",                       // 21
    "Invalid argument",                     // 22
    "Too many open files in system",        // 23
    "Too many open files",                  // 24
    "Inappropriate I/O control operation",  // 25
    "Unknown error",                        // 26
    "File too large",                       // 27
    "No space left on device",              // 28
    "Invalid seek",                         // 29
    "Read-only file system",                // 30
    "Too many links",                       // 31
    "Broken pipe",                          // 32
    "Domain error",                         // 33
    "Result too large",                     // 34
    "Unknown error",                        // 35
    "Resource deadlock avoided",            // 36
    "Unknown error",                        // 37
    "Filename too long",                    // 38
    "No locks available",                   // 39
    "Function not implemented",             // 40
    "Directory not empty",                  // 41
    "Illegal byte sequence",                // 42
    "Unknown error",                        // 43: any other number
};

// Serves as the count of the numbers 0 to 42 and also as the index of the fallback row that
// follows them.
constexpr int regular_texts = 43;
// Stops the build when a row is added or removed without changing the count: 44 rows must equal 43
// + 1. It does not notice two rows that changed places.
static_assert(sizeof error_texts / sizeof error_texts[0] == regular_texts + 1,
              "one text per error number and one for the rest");

}  // namespace

const char *error_text(int error_number) {
    const int index =
        error_number >= 0 && error_number < regular_texts ? error_number : regular_texts;
    return error_texts[index];
}

}  // namespace port_errno
