// Text from a source shown on a terminal: its control characters written as
// \xNN, so that a line of a source cannot steer the terminal it is shown on.
#pragma once
#include <cstddef>
#include <cstdio>

// Writes text to f with every byte below 0x20 and 0x7F written as \xNN.
void put_printable(FILE *f, const char *text);
