// Environment and child processes in the port library. getenv and system
// are also names of the host's C library: the C++ names carry a crt_
// prefix and the assembler label gives the exported name.
#pragma once
#include "win32types.h"

extern "C" int _wsystem(const WCHAR *command);
int crt_system(const char *command) __asm__("system");
char *crt_getenv(const char *name) __asm__("getenv");
