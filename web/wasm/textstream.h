// C streams over strings, for the page: what the program prints, the
// diagnostics, and the program's input, which the page hands over a line at
// a time.
#pragma once
#include <cstdio>
#include <string>

// A stream that appends everything written to it to `text`.
struct text_sink {
    std::string text;
    FILE *stream = nullptr;
    text_sink();
    ~text_sink();
    text_sink(const text_sink &) = delete;
    text_sink &operator=(const text_sink &) = delete;
    // What was written since the last take; the sink is empty afterwards.
    std::string take();
};

// A stream that reads `pending` one byte at a time (unbuffered), so that
// what the stream has not yet handed out is exactly what `pending` holds.
struct text_source {
    std::string pending;
    size_t pos = 0;
    FILE *stream = nullptr;
    text_source();
    ~text_source();
    text_source(const text_source &) = delete;
    text_source &operator=(const text_source &) = delete;
    void replace(const std::string &text);  // the input from its start
    void append(const std::string &text);   // more input after what is left
    bool has_char() const { return pos < pending.size(); }
    bool has_word() const;  // a character other than a blank is left
};
