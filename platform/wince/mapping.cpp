#include "mapping.h"

#include <mutex>

#include "handles.h"
#include "lasterror.h"

namespace {

constexpr size_t kLogLimit = 256;

struct Log {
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
  std::lock_guard<std::mutex> guard(TheLog().lock);
  return TheLog().pointers;
}

void ClearMappingLog() {
  std::lock_guard<std::mutex> guard(TheLog().lock);
  TheLog().pointers.clear();
}

}  // namespace wce

extern "C" LPVOID MapPtrToProcess(LPVOID pointer, HANDLE process) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Log &log = TheLog();
  std::lock_guard<std::mutex> guard(log.lock);
  if (log.pointers.size() == kLogLimit) log.pointers.erase(log.pointers.begin());
  log.pointers.push_back(pointer);
  return pointer;
}
