/*
 * Keeps the table that turns a program's handle numbers into host descriptors or console streams.
 * Opening resolves the name inside the program's folder, finds a free entry and fills it only once
 * the host open has succeeded; reading, writing and closing look the entry up by number. File
 * transfers repeat the host call until the count is met, while standard handles go through the
 * console. Failures come back as DOS error codes in a DosResult.
 */
#include "file_table.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "dos_names.h"

namespace dos {
namespace {

// Host open flags by DOS access code.
const int kOpenFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};

// Moves up to count bytes through step (a read or a write of the host);
// stops early only at the end of a file or on an error. Returns the bytes
// moved, or -1 when nothing could be moved because of an error.
template <typename Step>
ssize_t transferAll(size_t count, Step step) {
    size_t moved = 0;
    while (moved < count) {
        ssize_t done = step(moved, count - moved);
        if (done < 0 && errno == EINTR) continue;
        // An error after some bytes have moved gives a short count, and the error itself is
        // dropped: if 300 of 512 bytes go through and the next step fails, the result is 300.
        if (done < 0) return moved > 0 ? static_cast<ssize_t>(moved) : -1;
        if (done == 0) break;
        moved += static_cast<size_t>(done);
    }
    return static_cast<ssize_t>(moved);
}

}  // namespace

FileTable::FileTable(Console &console, std::string folder)
    : console_(console), folder_(std::move(folder)) {
    entries_[0] = {Kind::standard_input, -1, true, false};
    entries_[1] = {Kind::standard_output, -1, false, true};
    entries_[2] = {Kind::standard_error, -1, false, true};
}

FileTable::~FileTable() {
    for (Entry &entry : entries_)
        if (entry.kind == Kind::file) ::close(entry.fd);
}

FileTable::Entry *FileTable::find(uint16_t handle) {
    if (handle >= kHandles || entries_[handle].kind == Kind::closed) return nullptr;
    return &entries_[handle];
}

DosResult FileTable::open(const std::string &dos_name, uint8_t access) {
    // The access code later indexes kOpenFlags, which has three entries, so larger values must
    // stop here.
    if (access > 2) return DosResult::failure(kInvalidAccessCode);
    std::string path;
    DosResult resolved = resolveDosName(dos_name, folder_, path);
    if (!resolved.ok) return resolved;

    // The search starts at 5, so a closed standard handle is not given out again; with 5 and 7 in
    // use, the file gets 6.
    size_t handle = kFirstFileHandle;
    while (handle < kHandles && entries_[handle].kind != Kind::closed) ++handle;
    if (handle == kHandles) return DosResult::failure(kTooManyOpenFiles);

    // Only plain files: a directory is refused as DOS refuses it, and a device
    // or a named pipe could block the open itself.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return DosResult::failure(kAccessDenied);
    int fd = ::open(path.c_str(), kOpenFlags[access] | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) return DosResult::failure(kTooManyOpenFiles);
        return DosResult::failure(errno == ENOENT ? kFileNotFound : kAccessDenied);
    }
    entries_[handle] = {Kind::file, fd, access != 1, access != 0};
    return DosResult::success(static_cast<uint16_t>(handle));
}

DosResult FileTable::close(uint16_t handle) {
    Entry *entry = find(handle);
    if (!entry) return DosResult::failure(kInvalidHandle);
    // A standard handle has no descriptor here, so only its entry is cleared, and services that
    // use the console directly still reach it. Resetting the entry also keeps the destructor from
    // closing a file's descriptor twice.
    if (entry->kind == Kind::file) ::close(entry->fd);
    *entry = Entry{};
    return DosResult::success(0);
}

DosResult FileTable::read(uint16_t handle, uint8_t *to, uint16_t count) {
    Entry *entry = find(handle);
    if (!entry) return DosResult::failure(kInvalidHandle);
    if (!entry->readable) return DosResult::failure(kAccessDenied);
    if (entry->kind == Kind::standard_input)
        return DosResult::success(static_cast<uint16_t>(console_.read(to, count)));
    ssize_t got = transferAll(
        count, [&](size_t at, size_t left) { return ::read(entry->fd, to + at, left); });
    if (got < 0) return DosResult::failure(kAccessDenied);
    return DosResult::success(static_cast<uint16_t>(got));
}

DosResult FileTable::write(uint16_t handle, const uint8_t *from, uint16_t count) {
    Entry *entry = find(handle);
    if (!entry) return DosResult::failure(kInvalidHandle);
    // This check comes before the zero-count case, so that a file opened for reading cannot be
    // cut.
    if (!entry->writable) return DosResult::failure(kAccessDenied);
    switch (entry->kind) {
        case Kind::standard_output: console_.write(from, count); return DosResult::success(count);
        case Kind::standard_error:
            console_.writeError(from, count);
            return DosResult::success(count);
        default: break;
    }
    // Only files get this far. After 10 bytes written to a freshly opened 100-byte file the
    // position is 10, and the file is cut to 10 bytes.
    if (count == 0) {
        off_t here = lseek(entry->fd, 0, SEEK_CUR);
        if (here < 0 || ftruncate(entry->fd, here) != 0) return DosResult::failure(kAccessDenied);
        return DosResult::success(0);
    }
    ssize_t put = transferAll(
        count, [&](size_t at, size_t left) { return ::write(entry->fd, from + at, left); });
    if (put < 0) return DosResult::failure(kAccessDenied);
    return DosResult::success(static_cast<uint16_t>(put));
}

}  // namespace dos
