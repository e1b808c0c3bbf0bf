// The run-time input of VM programs: the character reader, the word reader
// and the dictionary behind "getchar", "getword" and "scanhex".
#include "core/hostint.h"
#include "core/machine.h"

int machine::getchr1() {
    int c = std::fgetc(reader.qelin);
    if (c == EOF && reader.qelin != console) {
        std::fclose(reader.qelin);
        reader.qelin = console;  // "qelin.txt" is done: the console takes over
        c = std::fgetc(reader.qelin);
    }
    if (c == EOF) {
        reader.input_ended = true;
        return 255;
    }
    return c;
}

int machine::readcarac() {
    reader.cr = (chr)(this->*reader.pgetchr)();
    return reader.cr;
}

bool isblnk(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool iswordcarac(int c) { return !isblnk(c) && c != 0; }

// Reads the next blank-delimited word into wr and awr. A word ends at the end
// of input; when the input is exhausted before a word starts, the program has
// asked for a word that can never come, and the run ends (status 0). Words
// longer than 31 characters keep their first 31; the rest of the word is
// read and dropped, so the next word starts after it.
void machine::readword() {
    do {
        readcarac();
        if (reader.input_ended) finish(0);
    } while (isblnk(reader.cr));
    size_t n = 0;
    while (iswordcarac(reader.cr) && !reader.input_ended) {
        if (n < word_buf_size - 1) {
            reader.wr[n] = reader.cr;
            reader.awr[n] = (char)reader.cr;
            n++;
        }
        readcarac();
    }
    reader.wr[n] = 0;
    reader.awr[n] = 0;
}
