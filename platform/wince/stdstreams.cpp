#include "stdstreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <string>

#include "codepage.h"
#include "consoledriver.h"
#include "consoleselect.h"
#include "lasterror.h"
#include "textfmt.h"

struct CeStream {
    int host_descriptor;
    HANDLE handle;
};

namespace {

constexpr int kStreams = 3;

CeStream *Streams() {
    static CeStream streams[kStreams];
    static std::once_flag opened;
    std::call_once(opened, [] {
        for (int number = 0; number < kStreams; ++number) {
            streams[number].host_descriptor = number;
            streams[number].handle = wce::OpenDeviceHandle(&wce::ActiveConsoleDriver());
        }
    });
    return streams;
}

int WriteAll(CESTREAM *stream, const std::string &text) {
    if (stream == nullptr) return -1;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(stream->host_descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return -1;
        done += static_cast<size_t>(wrote);
    }
    return static_cast<int>(done);
}

std::string Utf8(const std::vector<WCHAR> &wide) {
    if (wide.empty()) return std::string();
    int length = static_cast<int>(wide.size());
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &text[0], size, nullptr, nullptr);
    return text;
}

}  // namespace

extern "C" CESTREAM *_getstdfilex(int number) {
    if (number < 0 || number >= kStreams) return nullptr;
    return &Streams()[number];
}

extern "C" HANDLE _fileno(CESTREAM *stream) {
    return stream != nullptr ? stream->handle : INVALID_HANDLE_VALUE;
}

extern "C" BOOL GetStdioPathW(DWORD id, LPWSTR path, LPDWORD length) {
    if (id >= static_cast<DWORD>(kStreams) || path == nullptr || length == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD needed = sizeof wce::kConsoleDeviceName / sizeof wce::kConsoleDeviceName[0];
    if (*length < needed) {
        *length = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    for (DWORD index = 0; index < needed; ++index) path[index] = wce::kConsoleDeviceName[index];
    *length = needed;
    return TRUE;
}

extern "C" int ce_fprintf(CESTREAM *stream, LPCSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = wce::FormatNarrow(format, arguments);
    va_end(arguments);
    return WriteAll(stream, text);
}

extern "C" int ce_fwprintf(CESTREAM *stream, LPCWSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vector<WCHAR> text = wce::FormatWide(format, arguments);
    va_end(arguments);
    return WriteAll(stream, Utf8(text));
}
