// The layer's handle table: every object a handle can name (devices, threads,
// processes) is a KernelObject held by one or more slots of the table.
#pragma once
#include <memory>

#include "win32types.h"

#define INFINITE      0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT  0x00000102u
#define WAIT_FAILED   0xFFFFFFFFu

// Pseudo-handles of the calling process and thread.
#define CURRENT_PROCESS_PSEUDO_HANDLE ((HANDLE)(uintptr_t)0x42)
#define CURRENT_THREAD_PSEUDO_HANDLE  ((HANDLE)(uintptr_t)0x41)

namespace wce {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Called once for each handle of the object that is closed.
    virtual void HandleClosed(HANDLE) {}
    // WaitForSingleObject: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    virtual DWORD Wait(DWORD milliseconds);
};

// A new handle for the object; null with ERROR_TOO_MANY_OPEN_FILES when the
// table is full. A permanent handle cannot be closed by CloseHandle (it names
// an identity, such as a thread's); RemoveHandle releases it.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object, bool permanent = false);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace wce

extern "C" {
BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
HANDLE GetCurrentProcess(void);
HANDLE GetCurrentThread(void);
}
