/*
 * Filters text one byte at a time, so UTF-8 sequences pass unchanged.
 */
#include "core/printable.h"

void put_printable(FILE *f, const char *text) {
    for (const char *s = text; *s; s++) {
        // Where char is signed, bytes from 0x80 would compare below 0x20.
        const unsigned char c = (unsigned char)*s;
        if (c < 0x20 || c == 0x7F)
            std::fprintf(f, "\\x%02X", c);
        else
            std::fputc(c, f);
    }
}
