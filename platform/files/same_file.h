// Whether two names reach one file: the check that keeps an output of a
// tool from overwriting one of its inputs, whatever spelling, link or second
// name the command line uses for it.
#pragma once
#include <sys/types.h>

// True when a and b name the same regular file: by device and inode when
// both exist (links followed); when neither exists yet, by the folder each
// would be in (device and inode) and the name in it, so that "x" and "./x"
// are one file before it is made. Devices, pipes and folders are never the
// same file here: writing them twice loses nothing (/dev/null).
bool same_file(const char *a, const char *b);

// What same_file looks up of one name, looked up once: for a check that
// compares many names with each other.
struct file_identity {
    const char *name;
    bool exists;
    bool regular;
    dev_t device;
    ino_t inode;
};
file_identity identify_file(const char *name);
// same_file(a.name, b.name), from what identify_file found.
bool same_file(const file_identity &a, const file_identity &b);
// True when the open descriptor is the regular file that name reaches (an
// output already open, such as standard output, against an input by name).
bool same_file_descriptor(int descriptor, const char *name);
