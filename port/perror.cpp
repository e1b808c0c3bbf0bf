// perror and _wperror: the caller's message, ": ", and the text of the
// current error number, on the standard error stream.
#include "errno_crt.h"
#include "stdstreams.h"

namespace {

constexpr int standard_error = 2;
const WCHAR wide_text_format[] = {'%', 's', 0};
const WCHAR wide_separator[] = {':', ' ', 0};

void write_error_text() {
    ce_fprintf(_getstdfilex(standard_error), "%s\n", port_errno::error_text(*_errno()));
}

}  // namespace

void crt_perror(const char *message) {
    CESTREAM *stream = _getstdfilex(standard_error);
    if (message != nullptr && message[0] != 0) {
        ce_fprintf(stream, "%s", message);
        ce_fprintf(stream, ": ");
    }
    write_error_text();
}

void _wperror(const WCHAR *message) {
    CESTREAM *stream = _getstdfilex(standard_error);
    if (message != nullptr && message[0] != 0) {
        ce_fwprintf(stream, wide_text_format, message);
        ce_fwprintf(stream, wide_separator);
    }
    write_error_text();
}
