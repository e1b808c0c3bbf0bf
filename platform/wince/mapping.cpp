#include "mapping.h"

#include <mutex>

#include "suspendguard.h"

#include "handles.h"
#include "lasterror.h"

namespace {

constexpr size_t kLogLimit = 256;

// Room for the whole log from the start: a mapping never allocates, so that
// it is safe while another thread is suspended.
struct Log {
    Log() { pointers.reserve(kLogLimit); }
    std::mutex lock;
    std::vector<const void *> pointers;
};

Log &TheLog() {
    static Log log;
    return log;
}

}  // namespace

namespace wce {

std::vector<const void *> MappingLog() {
    wce::SuspendGuard guard(TheLog().lock);
    return TheLog().pointers;
}

void ClearMappingLog() {
    wce::SuspendGuard guard(TheLog().lock);
    TheLog().pointers.clear();
}

}  // namespace wce

extern "C" LPVOID MapPtrToProcess(LPVOID pointer, HANDLE process) {
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Log &log = TheLog();
    wce::SuspendGuard guard(log.lock);
    if (log.pointers.size() == kLogLimit) log.pointers.erase(log.pointers.begin());
    log.pointers.push_back(pointer);
    return pointer;
}
