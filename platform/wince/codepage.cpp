#include "codepage.h"

#include "lasterror.h"
#include "widestr.h"

namespace {

// Code page 1252 differs from Latin-1 only in 0x80-0x9F; 0 marks an unused byte.
constexpr WCHAR kWestern80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr WCHAR kReplacement = 0xFFFD;

WCHAR WesternToWide(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    WCHAR wide = kWestern80[byte - 0x80];
    return wide != 0 ? wide : byte;  // unused bytes map to the C1 control, as Windows does
}

bool WideToWestern(WCHAR wide, unsigned char *byte) {
    if (wide < 0x80 || (wide >= 0xA0 && wide <= 0xFF)) {
        *byte = static_cast<unsigned char>(wide);
        return true;
    }
    for (unsigned index = 0; index < 32; ++index) {
        WCHAR mapped =
            kWestern80[index] != 0 ? kWestern80[index] : static_cast<WCHAR>(0x80 + index);
        if (mapped == wide) {
            *byte = static_cast<unsigned char>(0x80 + index);
            return true;
        }
    }
    return false;
}

bool KnownCodePage(UINT *code_page) {
    if (*code_page == CP_ACP || *code_page == CP_OEMCP) *code_page = CP_WESTERN;
    return *code_page == CP_WESTERN || *code_page == CP_UTF8;
}

// Output sink that counts when there is no destination and checks room when there is.
template <typename Unit>
struct Sink {
    Unit *destination;
    int size;
    int count = 0;
    bool overflow = false;
    void Put(Unit unit) {
        if (destination != nullptr) {
            if (count >= size) {
                overflow = true;
                return;
            }
            destination[count] = unit;
        }
        ++count;
    }
};

// Decodes one UTF-8 sequence at text[*at] (length total); returns false on a malformed one.
bool DecodeUtf8(const unsigned char *text, int length, int *at, unsigned *code_point) {
    unsigned lead = text[*at];
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0 || length - *at <= extra) return false;
    unsigned value = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int index = 1; index <= extra; ++index) {
        unsigned next = text[*at + index];
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    static const unsigned kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *at += extra + 1;
    *code_point = value;
    return true;
}

void EncodeUtf8(unsigned value, Sink<CHAR> *sink) {
    if (value < 0x80) {
        sink->Put(static_cast<CHAR>(value));
    } else if (value < 0x800) {
        sink->Put(static_cast<CHAR>(0xC0 | (value >> 6)));
        sink->Put(static_cast<CHAR>(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        sink->Put(static_cast<CHAR>(0xE0 | (value >> 12)));
        sink->Put(static_cast<CHAR>(0x80 | ((value >> 6) & 0x3F)));
        sink->Put(static_cast<CHAR>(0x80 | (value & 0x3F)));
    } else {
        sink->Put(static_cast<CHAR>(0xF0 | (value >> 18)));
        sink->Put(static_cast<CHAR>(0x80 | ((value >> 12) & 0x3F)));
        sink->Put(static_cast<CHAR>(0x80 | ((value >> 6) & 0x3F)));
        sink->Put(static_cast<CHAR>(0x80 | (value & 0x3F)));
    }
}

int Finish(bool overflow, int count) {
    if (overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return count;
}

bool ValidArguments(const void *source, int source_length, const void *destination, int size) {
    return source != nullptr && source_length >= -1 && size >= 0 &&
           (size == 0 || destination != nullptr);
}

}  // namespace

extern "C" UINT GetACP(void) { return CP_WESTERN; }

extern "C" int MultiByteToWideChar(UINT code_page, DWORD, LPCSTR source, int source_length,
                                   LPWSTR destination, int destination_size) {
    if (!ValidArguments(source, source_length, destination, destination_size) ||
        !KnownCodePage(&code_page)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length =
        source_length == -1 ? static_cast<int>(__builtin_strlen(source)) + 1 : source_length;
    Sink<WCHAR> sink{destination_size == 0 ? nullptr : destination, destination_size};
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(source);
    for (int at = 0; at < length && !sink.overflow;) {
        if (code_page == CP_WESTERN) {
            sink.Put(WesternToWide(bytes[at++]));
            continue;
        }
        unsigned value = 0;
        if (!DecodeUtf8(bytes, length, &at, &value)) {
            sink.Put(kReplacement);
            ++at;
        } else if (value >= 0x10000) {
            sink.Put(static_cast<WCHAR>(0xD800 + ((value - 0x10000) >> 10)));
            sink.Put(static_cast<WCHAR>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else {
            sink.Put(static_cast<WCHAR>(value));
        }
    }
    return Finish(sink.overflow, sink.count);
}

extern "C" int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR source, int source_length,
                                   LPSTR destination, int destination_size, LPCSTR default_char,
                                   BOOL *used_default_char) {
    if (!ValidArguments(source, source_length, destination, destination_size) ||
        !KnownCodePage(&code_page)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length = source_length == -1 ? lstrlenW(source) + 1 : source_length;
    Sink<CHAR> sink{destination_size == 0 ? nullptr : destination, destination_size};
    if (used_default_char != nullptr) *used_default_char = FALSE;
    CHAR fallback = default_char != nullptr ? *default_char : '?';
    for (int at = 0; at < length && !sink.overflow; ++at) {
        WCHAR unit = source[at];
        if (code_page == CP_WESTERN) {
            unsigned char byte = 0;
            if (!WideToWestern(unit, &byte)) {
                byte = static_cast<unsigned char>(fallback);
                if (used_default_char != nullptr) *used_default_char = TRUE;
            }
            sink.Put(static_cast<CHAR>(byte));
            continue;
        }
        unsigned value = unit;
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && at + 1 < length && source[at + 1] >= 0xDC00 && source[at + 1] <= 0xDFFF) {
            value = 0x10000 + ((unit - 0xD800u) << 10) + (source[++at] - 0xDC00u);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            value = kReplacement;
        }
        EncodeUtf8(value, &sink);
    }
    return Finish(sink.overflow, sink.count);
}
