// The C run-time console routines _kbhit and _isatty.
#include "consoleapi.h"
#include "consolestate.h"
#include "coredll.h"

namespace {

// Keeps the byte count of the peek block within 31 bits. With 20-byte records the limit is
// 107374182, which gives 2147483640 bytes; one record more would pass 0x7FFFFFFF.
constexpr DWORD kLargestPeek = 0x7FFFFFFF / sizeof(INPUT_RECORD);

// The event type is tested first because Event is a union, and bKeyDown has a meaning only for key
// events.
bool AnyKeyDown(const INPUT_RECORD *records, DWORD count) {
    for (DWORD index = 0; index < count; ++index) {
        if (records[index].EventType == KEY_EVENT && records[index].Event.KeyEvent.bKeyDown)
            return true;
    }
    return false;
}

}  // namespace

// The peeked records go to a temporary block sized for the pending count.
extern "C" int _kbhit(void) {
    HANDLE input = port::Console().standard[0];
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(input, &pending) || pending == 0 || pending > kLargestPeek)
        return 0;
    auto *records =
        static_cast<INPUT_RECORD *>(LocalAlloc(LMEM_FIXED, pending * sizeof(INPUT_RECORD)));
    if (records == nullptr) return 0;
    DWORD peeked = 0;
    // The scan trusts peeked only up to pending, the size of the block. The result is worked out
    // before the block is released.
    bool key_down = PeekConsoleInputA(input, records, pending, &peeked) && peeked != 0 &&
                    peeked <= pending && AnyKeyDown(records, peeked);
    LocalFree(records);
    return key_down ? 1 : 0;
}

extern "C" int _isatty(int handle) {
    // The zeroed bytes make a short or empty answer fail the comparison below.
    char kind[4] = {0, 0, 0, 0};
    HANDLE device = reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
    if (!port::Control(device, port::kQueryDevice, nullptr, 0, kind, sizeof kind)) return 0;
    return kind[0] == 'C' && kind[1] == 'O' && kind[2] == 'N' && kind[3] == ':' ? 1 : 0;
}
