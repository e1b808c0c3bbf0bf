// The tool's commands; each returns the program's exit status.
#pragma once

#include "asmdos.h"

int listcommand(asmdos::assembler &a, const char *filename, const char *address, bool annotated);
int runcommand(asmdos::assembler &a, const char *path, const char *address);  // address may be null
int discommand(const asmdos::assembler &a, const char *address, int count, char **words);

// Reads an upper- or lower-case hexadecimal number of at most eight digits.
bool parsehex(const char *text, unsigned &value);
