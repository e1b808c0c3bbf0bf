// _mktemp and _wmktemp: the template's trailing "XXXXXX" becomes a letter
// and the last five digits of the process identifier; the letter runs from
// "a" to "z" until the name is not taken.
#include "files_api.h"
#include "files_crt.h"
#include "files_wide.h"
#include "process_api.h"

namespace {

constexpr int digit_places = 5;

bool name_taken(const WCHAR *name) { return GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; }

// A narrow name that cannot be converted counts as taken.
bool name_taken(const char *name) {
    port_files::WidePath wide;
    return !port_files::widen(name, &wide) || name_taken(wide.text);
}

template <typename Char>
Char *make_temp(Char *name_template) {
    if (name_template == nullptr) return nullptr;
    DWORD number = GetCurrentProcessId();
    size_t position = port_files::text_length(name_template);
    int replaced = 0;
    while (position > 0 && name_template[position - 1] == 'X' && replaced < digit_places) {
        name_template[--position] = (Char)('0' + number % 10);
        number /= 10;
        ++replaced;
    }
    if (replaced < digit_places || position == 0 || name_template[position - 1] != 'X')
        return nullptr;
    Char &letter = name_template[position - 1];
    for (char candidate = 'a'; candidate <= 'z'; ++candidate) {
        letter = (Char)candidate;
        if (!name_taken(name_template)) return name_template;
    }
    return nullptr;
}

}  // namespace

// A narrow template too long to convert is refused untouched.
char *_mktemp(char *name_template) {
    if (name_template != nullptr &&
        port_files::text_length(name_template) >= (size_t)port_files::path_limit)
        return nullptr;
    return make_temp(name_template);
}

WCHAR *_wmktemp(WCHAR *name_template) { return make_temp(name_template); }
