// The reader's state: the run-time input, the character and the word it read
// last, and the free end of dictionary memory where new words go.
#pragma once
#include <cstdio>
#include "core/qel.h"

struct machine;

struct reader_state {
    FILE *qelin = nullptr;                // "qelin.txt" while it lasts, then the console
    int (machine::*pgetchr)() = nullptr;  // the character routine: getchr1, set by reset()
    chr cr = 0;                           // the character read last
    chr wr[word_buf_size] = {};           // the word read last, unsigned ...
    char awr[word_buf_size] = {};         // ... and signed, for the number conversion
    vmaddr freedic = 0;                   // the first free position in dictionary memory
    bool input_ended = false;             // from then on every read gives 255
};
