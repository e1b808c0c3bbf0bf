// Platform error codes to error numbers: a fixed table searched first to
// last, then two ranges, then "invalid argument".
#include "errno_crt.h"
#include "lasterror.h"

namespace port_errno {

namespace {

struct ErrorPair {
    DWORD platform_error;
    int error_number;
};

const ErrorPair error_pairs[] = {
    {0, 0},    {1, 22},   {2, 2},    {3, 2},    {4, 24},   {5, 13},    {6, 9},   {7, 12},
    {8, 12},   {9, 12},   {10, 7},   {11, 8},   {12, 22},  {13, 22},   {15, 2},  {16, 13},
    {17, 18},  {18, 2},   {33, 13},  {53, 2},   {65, 13},  {67, 2},    {80, 17}, {82, 13},
    {83, 13},  {87, 22},  {89, 11},  {108, 13}, {109, 32}, {112, 28},  {114, 9}, {128, 10},
    {129, 10}, {130, 9},  {131, 22}, {132, 13}, {145, 41}, {158, 13},  {161, 2}, {164, 11},
    {167, 13}, {183, 17}, {206, 2},  {215, 11}, {995, 4},  {1816, 12},
};

constexpr int permission_denied = 13;
constexpr int exec_format_error = 8;
constexpr int invalid_argument = 22;

}  // namespace

int error_number_of(DWORD platform_error) {
    for (const ErrorPair &pair : error_pairs)
        if (pair.platform_error == platform_error) return pair.error_number;
    if (platform_error >= 19 && platform_error <= 36) return permission_denied;
    if (platform_error >= 188 && platform_error <= 202) return exec_format_error;
    return invalid_argument;
}

}  // namespace port_errno

namespace {
int error_cell;
constexpr DWORD no_new_error = 0xFFFFFFFFu;
}  // namespace

// The cell reports the latest platform error since the previous call: the
// last-error value is taken and then set to -1 as a mark that it was read.
int *_errno(void) {
    const DWORD platform_error = GetLastError();
    if (platform_error != no_new_error) {
        error_cell = port_errno::error_number_of(platform_error);
        SetLastError(no_new_error);
    }
    return &error_cell;
}
