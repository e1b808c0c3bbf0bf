/*
 * Expands printf-style formats, wide or narrow, into a growing list of units and copies wide
 * results into the caller's buffer. Formatter walks the format once and takes star widths, star
 * precisions and values from its own copy of the argument list, strictly in format order. Integers
 * are handed to the host's snprintf through a rebuilt format; text is converted through the code
 * page where its width differs from the format's, then padded. The exported wide functions share
 * Store and differ in their limit and in what they return for cut text.
 */
#include "textfmt.h"

#include <climits>
#include <cstdio>

#include "codepage.h"

namespace {

// In width and precision -1 means not given; conversion stays 0 when the format ends before its
// letter.
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    char size = 0;  // 'h', 'l' (wide / long), 'L' (64-bit)
    char conversion = 0;
    bool left() const { return flags.find('-') != std::string::npos; }
};

// An object serves one Run: the arguments are used up and the output is kept in the object, so a
// second Run would read past the arguments.
template <typename Unit>
class Formatter {
public:
    // The copy leaves the caller's list where it was and has to be closed by va_end in the
    // destructor.
    Formatter(const Unit *format, va_list arguments) : format_(format) {
        va_copy(arguments_, arguments);
    }
    ~Formatter() { va_end(arguments_); }

    std::vector<Unit> Run() {
        // A null format gives empty text.
        if (format_ == nullptr) return out_;
        for (const Unit *at = format_; *at != 0;) {
            if (*at != '%') {
                out_.push_back(*at++);
                continue;
            }
            Directive directive;
            at = Parse(at + 1, &directive);
            // Text before the broken conversion is kept: "ab%-5" gives "ab".
            if (directive.conversion == 0) break;  // format ends inside a conversion
            Convert(directive);
        }
        return out_;
    }

private:
    static constexpr bool kWideFormat = sizeof(Unit) == 2;

    // The parts are read in the fixed order flags, width, precision, size, letter. Arguments for *
    // are taken on the way, so a width comes before a precision and both before the value.
    const Unit *Parse(const Unit *at, Directive *directive) {
        while (*at == '-' || *at == '+' || *at == ' ' || *at == '0' || *at == '#')
            directive->flags += char(*at++);
        // Noted before Number steps past the star: without one, a width of -1 only means that none
        // was given and must not turn on left adjustment.
        bool star_width = *at == '*';
        at = Number(at, &directive->width);
        if (star_width && directive->width < 0) {  // a negative * width means left adjustment
            directive->flags += '-';
            // INT_MIN has no positive counterpart in an int, so that width is dropped.
            directive->width = directive->width == INT_MIN ? -1 : -directive->width;
        }
        // A dot without digits means precision 0, so "%.s" prints no text.
        if (*at == '.') at = Number(at + 1, &directive->precision, 0);
        // A negative star precision counts as none given.
        if (directive->precision < -1) directive->precision = -1;
        at = Size(at, directive);
        if (*at != 0) directive->conversion = char(*at++);
        return at;
    }

    // `empty` is what a missing number stands for: -1 for a width, 0 after a dot.
    const Unit *Number(const Unit *at, int *value, int empty = -1) {
        if (*at == '*') {
            *value = va_arg(arguments_, int);
            return at + 1;
        }
        if (*at < '0' || *at > '9') {
            *value = empty;
            return at;
        }
        long number = 0;
        for (; *at >= '0' && *at <= '9'; ++at) {
            // Growth stops once six digits are in, so a long run of digits cannot overflow; the
            // rest is skipped. 12345678 gives 123456.
            if (number < 100000) number = number * 10 + (*at - '0');
        }
        *value = static_cast<int>(number);
        return at;
    }

    static const Unit *Size(const Unit *at, Directive *directive) {
        if (at[0] == 'I' && at[1] == '6' && at[2] == '4') {
            directive->size = 'L';
            return at + 3;
        }
        // Tested before the single l; otherwise the second l of "%lld" would be taken as the
        // conversion and the value would stay in the list for the next one.
        if (at[0] == 'l' && at[1] == 'l') {
            directive->size = 'L';
            return at + 2;
        }
        if (*at == 'h' || *at == 'l' || *at == 'w') {
            directive->size = *at == 'h' ? 'h' : 'l';
            return at + 1;
        }
        return at;
    }

    // Each case must take just the argument its conversion stands for, or all later conversions
    // read the wrong ones.
    void Convert(const Directive &directive) {
        switch (directive.conversion) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X': Integer(directive); break;
            case 'p':
                // The value is passed directly, so no size is needed. The flag # adds 0x to a
                // pointer other than null; the caller's flags are not carried over.
                Integer(Directive{"#", directive.width, -1, 0, 'x'},
                        reinterpret_cast<uintptr_t>(va_arg(arguments_, void *)));
                break;
            case 'c':
            case 'C': Character(directive); break;
            case 's':
            case 'S': String(directive); break;
            // The pointer is taken from the list to keep later arguments in step, but nothing is
            // stored through it.
            case 'n': (void)va_arg(arguments_, void *); break;
            default:
                // Also the way of "%%". An unknown letter prints itself and takes no argument.
                out_.push_back(static_cast<Unit>(static_cast<unsigned char>(directive.conversion)));
        }
    }

    // Narrow text goes to a wide result through the code page, and back.
    bool WideArgument(const Directive &directive) const {
        if (directive.size == 'h') return false;
        if (directive.size == 'l') return true;
        bool upper = directive.conversion == 'S' || directive.conversion == 'C';
        // In a wide format s gives true and S false; in a narrow one s gives false and S true.
        return kWideFormat != upper;
    }

    // Size l takes the same path as no size, because a long has 32 bits on the platform.
    void Integer(const Directive &directive) {
        bool is_signed = directive.conversion == 'd' || directive.conversion == 'i';
        unsigned long long value = 0;
        if (directive.size == 'L') {
            value = va_arg(arguments_, unsigned long long);
        } else if (is_signed) {
            int number = va_arg(arguments_, int);
            // A short arrives widened to int, so the upper half is dropped: "%hd" with 65535
            // prints -1.
            if (directive.size == 'h') number = static_cast<short>(number);
            // Going through the signed 64-bit type extends the sign, so that the cast back in the
            // other overload gives the same number.
            value = static_cast<unsigned long long>(static_cast<long long>(number));
        } else {
            unsigned number = va_arg(arguments_, unsigned);
            if (directive.size == 'h') number = static_cast<unsigned short>(number);
            value = number;
        }
        Integer(directive, value);
    }

    void Integer(const Directive &directive, unsigned long long value) {
        bool is_signed = directive.conversion == 'd' || directive.conversion == 'i';
        bool alternate = directive.conversion == 'o' || directive.conversion == 'x' ||
                         directive.conversion == 'X';
        std::string host = "%";
        for (char flag : directive.flags) {  // only the flags that the conversion defines
            bool sign_flag = flag == '+' || flag == ' ';
            // The C standard leaves these pairs undefined, so the host must not see them: "%+u"
            // becomes "%llu".
            if ((sign_flag && !is_signed) || (flag == '#' && !alternate)) continue;
            host += flag;
        }
        if (directive.width >= 0) host += std::to_string(directive.width);
        if (directive.precision >= 0) host += "." + std::to_string(directive.precision);
        // All values were widened to 64 bits, whatever size the format named.
        host += "ll";
        host += directive.conversion;
        long long signed_value = static_cast<long long>(value);
        // The first pass only measures, so the buffer fits any width and precision.
        int length = is_signed ? std::snprintf(nullptr, 0, host.c_str(), signed_value)
                               : std::snprintf(nullptr, 0, host.c_str(), value);
        if (length < 0) return;
        std::vector<char> text(static_cast<size_t>(length) + 1);
        if (is_signed) {
            std::snprintf(text.data(), text.size(), host.c_str(), signed_value);
        } else {
            std::snprintf(text.data(), text.size(), host.c_str(), value);
        }
        for (int index = 0; index < length; ++index) {
            out_.push_back(static_cast<Unit>(static_cast<unsigned char>(text[index])));
        }
    }

    void Character(const Directive &directive) {
        unsigned value = va_arg(arguments_, unsigned);
        std::vector<Unit> text;
        // The length 1 is given explicitly, so a character of value 0 is output as a unit too
        // instead of ending the text. Precision plays no part here.
        if (WideArgument(directive)) {
            WCHAR wide[2] = {static_cast<WCHAR>(value), 0};
            text = FromWide(wide, 1);
        } else {
            CHAR narrow[2] = {static_cast<CHAR>(value), 0};
            text = FromNarrow(narrow, 1);
        }
        Pad(directive, text);
    }

    void String(const Directive &directive) {
        std::vector<Unit> text;
        if (WideArgument(directive)) {
            const WCHAR *wide = va_arg(arguments_, const WCHAR *);
            // Spelled out unit by unit because the host's L"" literals have wider units than
            // WCHAR.
            static const WCHAR kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
            if (wide == nullptr) wide = kNull;
            // Precision counts units of the argument before conversion, while the width in Pad
            // counts units of the result. A null pointer with "%.3s" prints "(nu".
            text = FromWide(wide, Length(wide, directive.precision));
        } else {
            const CHAR *narrow = va_arg(arguments_, const CHAR *);
            if (narrow == nullptr) narrow = "(null)";
            text = FromNarrow(narrow, Length(narrow, directive.precision));
        }
        Pad(directive, text);
    }

    // Up to the terminating 0, or at most `precision` units: text cut by the
    // precision is not read past it, so it needs no 0 there.
    template <typename Char>
    static int Length(const Char *text, int precision) {
        int length = 0;
        while (text[length] != 0 && (precision < 0 || length < precision)) ++length;
        return length;
    }

    static std::vector<Unit> FromWide(const WCHAR *text, int length) {
        if constexpr (kWideFormat) {
            return std::vector<Unit>(text, text + length);
        } else {
            std::vector<Unit> narrow;
            // The conversion call reports a length of 0 as an error, so empty text is handled
            // here.
            if (length == 0) return narrow;
            // Called twice, first for the size and then for the text, as one wide unit may become
            // several bytes. With an explicit length no terminating 0 is added.
            int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
            narrow.resize(static_cast<size_t>(size));
            WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), size, nullptr, nullptr);
            return narrow;
        }
    }

    static std::vector<Unit> FromNarrow(const CHAR *text, int length) {
        if constexpr (kWideFormat) {
            std::vector<Unit> wide;
            if (length == 0) return wide;
            int size = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
            wide.resize(static_cast<size_t>(size));
            MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), size);
            return wide;
        } else {
            return std::vector<Unit>(text, text + length);
        }
    }

    void Pad(const Directive &directive, const std::vector<Unit> &text) {
        // The comparison comes first because the unsigned subtraction would wrap for longer text.
        // Width never cuts, and text is filled with spaces even under the flag 0.
        size_t fill = directive.width > 0 && static_cast<size_t>(directive.width) > text.size()
                          ? directive.width - text.size()
                          : 0;
        if (!directive.left()) out_.insert(out_.end(), fill, Unit(' '));
        out_.insert(out_.end(), text.begin(), text.end());
        if (directive.left()) out_.insert(out_.end(), fill, Unit(' '));
    }

    const Unit *format_;
    va_list arguments_;
    std::vector<Unit> out_;
};

// Copies at most count - 1 units and the terminating 0; -1 when cut.
int Store(const std::vector<WCHAR> &text, LPWSTR output, size_t count) {
    if (output == nullptr || count == 0) return -1;
    // One unit is kept for the 0: with count 4, three units fit and return 3, while four are cut
    // to three and return -1.
    size_t length = text.size() < count ? text.size() : count - 1;
    for (size_t index = 0; index < length; ++index) output[index] = text[index];
    output[length] = 0;
    return length == text.size() ? static_cast<int>(length) : -1;
}

}  // namespace

namespace wce {

std::vector<WCHAR> FormatWide(LPCWSTR format, va_list arguments) {
    return Formatter<WCHAR>(format, arguments).Run();
}

std::string FormatNarrow(LPCSTR format, va_list arguments) {
    std::vector<CHAR> text = Formatter<CHAR>(format, arguments).Run();
    return std::string(text.begin(), text.end());
}

}  // namespace wce

extern "C" int wvsprintfW(LPWSTR output, LPCWSTR format, va_list arguments) {
    if (output == nullptr) return 0;
    int written = Store(wce::FormatWide(format, arguments), output, WSPRINTF_LIMIT);
    // Cut text reports the units really written, 1023, where _vsnwprintf reports -1.
    return written < 0 ? WSPRINTF_LIMIT - 1 : written;
}

extern "C" int wsprintfW(LPWSTR output, LPCWSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = wvsprintfW(output, format, arguments);
    va_end(arguments);
    return written;
}

extern "C" int _vsnwprintf(LPWSTR output, size_t count, LPCWSTR format, va_list arguments) {
    // The whole text is formatted before it is cut, so a small count does not keep later string
    // arguments from being read.
    return Store(wce::FormatWide(format, arguments), output, count);
}

extern "C" int _snwprintf(LPWSTR output, size_t count, LPCWSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int written = _vsnwprintf(output, count, format, arguments);
    va_end(arguments);
    return written;
}
