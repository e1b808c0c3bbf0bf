// Whether an output of the tool would land on its input: the tool compares
// files by device and inode, so a hard link, a symbolic link or another
// spelling of the source's name counts as the source.
#pragma once

// True when both names reach one existing file.
bool samefile(const char *a, const char *b);
// True when the open descriptor is the existing file the name reaches.
bool descriptorisfile(int descriptor, const char *name);
