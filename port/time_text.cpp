// Texts of a broken-down time, as in "Sat Oct 19 18:28:04 2002\n":
// _wasctime, asctime, _wctime and ctime.
#include "textfmt.h"
#include "time_crt.h"

namespace {

constexpr size_t text_size = 26;  // 25 characters and the 0
constexpr size_t name_size = 4;   // three letters and a blank

const char16_t day_names[] = u"Sun Mon Tue Wed Thu Fri Sat ";
const char16_t month_names[] = u"Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";
const char16_t unknown_name[] = u"??? ";
const WCHAR time_format[] = {'%', '0', '2', 'd', ' ', '%', '0', '2', 'd', ':', '%', '0',  '2',
                             'd', ':', '%', '0', '2', 'd', ' ', '%', '0', '4', 'd', '\n', 0};

WCHAR wide_text[text_size];
char narrow_text[text_size];

// Copies the name at index, or "??? " for an index outside the table.
WCHAR *put_name(WCHAR *out, const char16_t *names, size_t count, int index) {
    const char16_t *name =
        index >= 0 && (size_t)index < count ? names + (size_t)index * name_size : unknown_name;
    for (size_t i = 0; i < name_size; ++i) *out++ = name[i];
    return out;
}

}  // namespace

WCHAR *_wasctime(const crt_tm *tm) {
    if (tm == nullptr) {
        wide_text[0] = 0;
        return wide_text;
    }
    WCHAR *out = put_name(wide_text, day_names, 7, tm->tm_wday);
    out = put_name(out, month_names, 12, tm->tm_mon);
    // Out-of-range fields can make the numbers longer than their places: the
    // text is cut at the end of the buffer, never written past it.
    const size_t room = text_size - (size_t)(out - wide_text);
    _snwprintf(out, room, time_format, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec,
               (int)((unsigned)tm->tm_year + 1900u));
    wide_text[text_size - 1] = 0;
    return wide_text;
}

char *crt_asctime(const crt_tm *tm) {
    const WCHAR *wide = _wasctime(tm);
    size_t i = 0;
    do {
        narrow_text[i] = (char)(wide[i] & 0xFF);
    } while (wide[i++] != 0 && i < text_size);
    return narrow_text;
}

WCHAR *_wctime(const crt_time_t *timer) { return _wasctime(crt_localtime(timer)); }

char *crt_ctime(const crt_time_t *timer) { return crt_asctime(crt_localtime(timer)); }
