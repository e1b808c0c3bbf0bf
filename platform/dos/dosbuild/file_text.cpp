/*
 * Reads and writes whole files through POSIX calls, repeating a read or write that a signal
 * interrupts, and cuts text at LF. The write path hands a failed output to remove_plain_file
 * before it reports the saved errno, so no half-written plain file stays.
 */
#include "file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dosbuild {

bool read_file(const std::string &path, std::string &text) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    text.clear();
    char buf[65536];
    ssize_t got;
    while ((got = read(fd, buf, sizeof buf)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buf, static_cast<size_t>(got));
    }
    close(fd);
    return got == 0;
}

bool write_file(const std::string &path, const void *data, size_t size, std::string &error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const char *at = static_cast<const char *>(data);
    size_t left = size;
    int failure = 0;
    while (left > 0 && !failure) {
        ssize_t put = write(fd, at, left);
        if (put < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as a full disk, so the loop cannot spin.
        if (put <= 0)
            failure = put < 0 ? errno : ENOSPC;
        else {
            at += put;
            left -= static_cast<size_t>(put);
        }
    }
    // Some file systems report a failed write only at close; an earlier failure keeps its own
    // errno.
    if (close(fd) != 0 && !failure) failure = errno;
    if (failure) {
        remove_plain_file(path);
        error = "cannot write " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

void remove_plain_file(const std::string &path) {
    struct stat st;
    // lstat does not follow a link, so a symbolic link stays too.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
}

std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        // Text that ends in LF gains no empty last line: "a\n" gives one line, "a\n\nb" three.
        start = nl + 1;
    }
    return lines;
}

}  // namespace dosbuild
