/*
 * Maps handle values to shared objects through a fixed table of 1024 slots, and builds closing and
 * waiting on it. InsertHandle fills the first empty slot, LookupHandle copies the shared pointer
 * out, and TakeSlot moves it out. The lock covers only the slot access; HandleClosed and Wait run
 * without it, so they may use the table themselves. A freed value is handed out again by a later
 * insert, so a stale handle can name a different object.
 */
#include "handles.h"

#include <mutex>

#include "suspendguard.h"

#include "lasterror.h"

namespace wce {

namespace {

// Handle values: kFirstHandle + 4 x slot, clear of the pseudo-handles and of
// small integers that a caller might pass by mistake.
constexpr uintptr_t kFirstHandle = 0x10000;
constexpr size_t kSlots = 1024;

struct Slot {
    std::shared_ptr<KernelObject> object;
    bool permanent = false;
};

struct Table {
    std::mutex lock;
    Slot slots[kSlots];
};

Table &TheTable() {
    static Table table;
    return table;
}

bool SlotOf(HANDLE handle, size_t *slot) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Values run from 0x10000 to 0x10FFC in steps of 4: 0x10008 is slot 2, while 0x10002, null and
    // the pseudo-handles are refused.
    if (value < kFirstHandle || (value - kFirstHandle) % 4 != 0) return false;
    size_t index = (value - kFirstHandle) / 4;
    if (index >= kSlots) return false;
    *slot = index;
    return true;
}

}  // namespace

// The default for objects that cannot be waited for, such as open devices.
DWORD KernelObject::Wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object, bool permanent) {
    Table &table = TheTable();
    wce::SuspendGuard guard(table.lock);
    for (size_t index = 0; index < kSlots; ++index) {
        if (table.slots[index].object) continue;
        table.slots[index].object = std::move(object);
        table.slots[index].permanent = permanent;
        return reinterpret_cast<HANDLE>(kFirstHandle + 4 * index);
    }
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    size_t index = 0;
    if (!SlotOf(handle, &index)) return nullptr;
    Table &table = TheTable();
    wce::SuspendGuard guard(table.lock);
    return table.slots[index].object;
}

namespace {

std::shared_ptr<KernelObject> TakeSlot(HANDLE handle, bool allow_permanent) {
    size_t index = 0;
    if (!SlotOf(handle, &index)) return nullptr;
    Table &table = TheTable();
    wce::SuspendGuard guard(table.lock);
    Slot &slot = table.slots[index];
    if (!slot.object || (slot.permanent && !allow_permanent)) return nullptr;
    slot.permanent = false;
    // Moving the pointer empties the slot but leaves the reference with the caller, so if it was
    // the last one, the object's destructor runs after the lock is released.
    return std::move(slot.object);
}

// Empties the handle's slot and tells its object; false when there was none
// to close.
bool CloseSlot(HANDLE handle, bool allow_permanent) {
    std::shared_ptr<KernelObject> object = TakeSlot(handle, allow_permanent);
    if (!object) return false;
    object->HandleClosed(handle);
    return true;
}

}  // namespace

bool RemoveHandle(HANDLE handle) { return CloseSlot(handle, true); }

}  // namespace wce

extern "C" BOOL CloseHandle(HANDLE handle) {
    // A permanent handle is refused with the same error as an unknown one.
    if (!wce::CloseSlot(handle, false)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

extern "C" DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // This reference keeps the object alive while waiting, even if its handle is closed meanwhile.
    std::shared_ptr<wce::KernelObject> object = wce::LookupHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(milliseconds);
}

extern "C" HANDLE GetCurrentProcess(void) { return CURRENT_PROCESS_PSEUDO_HANDLE; }

extern "C" HANDLE GetCurrentThread(void) { return CURRENT_THREAD_PSEUDO_HANDLE; }
