/*
 * Runs the platform's threads on POSIX threads, with suspension built from a signal and a futex
 * word. A ThreadObject, reached through the handle table or a thread-local pointer, is made by
 * CreateThread or on a foreign thread's first call here. SuspendThread requests a stop, signals
 * the thread and waits until its handler has published the registers; the context functions work
 * on those until ResumeThread lets the handler return. `control` guards the suspend count and
 * registers, `end_lock` the end. At thread exit a thread-specific key runs FinishThread, which
 * settles the exit code, wakes waiters and gives up the identity handle.
 */
#include "threadctl.h"

#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>

#include "handles.h"
#include "lasterror.h"
#include "suspendguard.h"

namespace {

// Suspension: the suspender sends kSuspendSignal; the thread's handler, on
// the thread's alternate signal stack, publishes its saved registers and
// waits until it is resumed. Its return loads the registers, changed or not.
using wce::kSuspendSignal;
constexpr size_t kAltStackBytes = 64 * 1024;
constexpr long kParkWaitMilliseconds = 2000;  // a thread that blocks the signal is not suspended

// The suspender moves kRunning to kRequested. From there either the handler moves on to kParked or
// the suspender withdraws to kRunning; both use compare-and-exchange, so just one of them wins.
enum ParkState : int { kRunning = 0, kRequested = 1, kParked = 2 };

int *FutexWord(std::atomic<int> *word) { return reinterpret_cast<int *>(word); }

// Returns at once when the word no longer holds `expected`, which closes the gap between a
// caller's check and its sleep. It can also return early, so callers check again in a loop. The
// timeout is a span, not a point in time; null waits without limit.
void FutexWait(std::atomic<int> *word, int expected, const timespec *timeout) {
    syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

// Waking one is enough: in kRequested the suspender sleeps on the word, in kParked the stopped
// thread does.
void FutexWake(std::atomic<int> *word) {
    syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

class ThreadObject : public wce::KernelObject {
public:
    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock<std::mutex> guard(end_lock);
        // Testing the flag rather than the signal alone lets a wait that begins after the end
        // return at once.
        auto done = [this] { return ended; };
        if (milliseconds == INFINITE) {
            ended_signal.wait(guard, done);
            return WAIT_OBJECT_0;
        }
        return ended_signal.wait_for(guard, std::chrono::milliseconds(milliseconds), done)
                   ? WAIT_OBJECT_0
                   : WAIT_TIMEOUT;
    }

    void End() {
        std::lock_guard<std::mutex> guard(end_lock);
        ended = true;
        ended_signal.notify_all();
    }

    bool HasEnded() {
        std::lock_guard<std::mutex> guard(end_lock);
        return ended;
    }

    std::atomic<pid_t> tid{0};  // 0 until the thread runs, or when it cannot be suspended
    // Doubles as the thread id. It is separate from the handle CreateThread returns, so the exit
    // code can still be read through that one after FinishThread has removed this one.
    HANDLE identity = nullptr;
    bool created = false;  // made by CreateThread
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    // Set only for a stack mapped here; null when the thread brought its own, which must not be
    // unmapped.
    void *alt_stack = nullptr;

    std::atomic<int> park{kRunning};
    // Points into the handler's signal frame, so it is usable only while the thread is parked.
    std::atomic<ucontext_t *> parked_context{nullptr};
    std::mutex control;  // the suspend count and the parked registers
    DWORD suspend_count = 0;
    // Nesting depth of calls into another process; above 0 GetThreadActiveProcess names the driver
    // process.
    std::atomic<int> foreign_calls{0};
    std::atomic<unsigned> times_stopped{0};

    std::mutex end_lock;
    std::condition_variable ended_signal;
    bool ended = false;
    // STILL_ACTIVE until the start routine returns or FinishThread puts 0 in its place.
    std::atomic<DWORD> exit_code{STILL_ACTIVE};
};

// Does not own the object. It is null before the thread is attached and again once FinishThread
// has begun.
thread_local ThreadObject *current_thread = nullptr;

// Threads made by CreateThread that are still running, and the exit codes of
// those that ended.
struct CreatedThreads {
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    std::vector<DWORD> exit_codes;
};

CreatedThreads &Created() {
    static CreatedThreads created;
    return created;
}

void CreatedThreadStarts() {
    std::lock_guard<std::mutex> guard(Created().lock);
    ++Created().running;
}

// With `started` false this only takes back the count of a thread that could not be created, and
// no exit code is listed.
void CreatedThreadEnds(bool started, DWORD exit_code) {
    std::lock_guard<std::mutex> guard(Created().lock);
    --Created().running;
    if (started) Created().exit_codes.push_back(exit_code);
    Created().changed.notify_all();
}

void ParkHandler(int, siginfo_t *, void *raw_context) {
    // The signal can land between a failed call and the reading of its errno, and the futex calls
    // below may change it.
    int saved_errno = errno;
    ThreadObject *self = current_thread;
    if (self != nullptr) {
        // Published before the state turns to kParked, so a suspender that sees kParked also finds
        // the registers.
        self->parked_context.store(static_cast<ucontext_t *>(raw_context));
        int expected = kRequested;
        // Fails when the request was withdrawn before the signal arrived; the thread then carries
        // on without stopping.
        if (self->park.compare_exchange_strong(expected, kParked)) {
            self->times_stopped.fetch_add(1);
            FutexWake(&self->park);
            while (self->park.load() == kParked) FutexWait(&self->park, kParked, nullptr);
        }
        // The frame goes away when the handler returns. A new request made before that also ends
        // the loop above; its signal is held back until the return and then runs the handler
        // afresh.
        self->parked_context.store(nullptr);
    }
    errno = saved_errno;
}

pthread_key_t end_key;

void FinishThread(void *raw);

// Must have run before a thread is signalled or stores a value under end_key; call_once makes
// threads that arrive together wait for the first.
void InstallOnce() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = ParkHandler;
        // SA_SIGINFO passes the saved registers, SA_ONSTACK selects the alternate stack, and
        // SA_RESTART resumes many interrupted system calls. nanosleep is not among those, so Sleep
        // continues by itself.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kSuspendSignal, &action, nullptr);
        pthread_key_create(&end_key, FinishThread);
    });
}

// True when the thread's suspension handler runs on a stack of its own (one
// the thread already had, or a new one), so that the memory below the
// thread's stack pointer stays free while it is suspended.
bool InstallAltStack(ThreadObject *thread) {
    stack_t existing = {};
    // A stack the thread already has is used as it is and not recorded, so FinishThread leaves it
    // alone.
    if (sigaltstack(nullptr, &existing) == 0 && !(existing.ss_flags & SS_DISABLE)) return true;
    void *memory =
        mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackBytes;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kAltStackBytes);
        return false;
    }
    thread->alt_stack = memory;
    return true;
}

// Runs on the thread itself, before it does anything the layer could suspend.
void Attach(const std::shared_ptr<ThreadObject> &thread) {
    InstallOnce();
    bool suspendable = InstallAltStack(thread.get());
    // Set before the tid is published: from then on another thread may send the signal, and the
    // handler needs this pointer to find its object.
    current_thread = thread.get();
    // Without an alternate stack the tid stays 0, and Park refuses the thread.
    if (suspendable) thread->tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
    // A key's destructor runs only for a value other than null, so this store is what makes
    // FinishThread run at the thread's exit.
    pthread_setspecific(end_key, thread.get());
}

void FinishThread(void *raw) {
    ThreadObject *thread = static_cast<ThreadObject *>(raw);
    current_thread = nullptr;  // a suspension request from now on finds no thread to stop
    if (thread->alt_stack != nullptr) {
        stack_t off = {};
        // Switched off before the memory is unmapped, or a later signal would be delivered onto a
        // stack that is gone.
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(thread->alt_stack, kAltStackBytes);
        thread->alt_stack = nullptr;
    }
    // Covers threads that did not come through StartThread and those that ended before their start
    // routine returned.
    if (thread->exit_code.load() == STILL_ACTIVE) thread->exit_code.store(0);
    // Copied now because the object may be gone after RemoveHandle.
    bool created = thread->created;
    DWORD exit_code = thread->exit_code.load();
    // Comes after the exit code is settled, so a thread woken by it reads the final value.
    thread->End();
    wce::RemoveHandle(thread->identity);  // may release the object
    // Last, so that WaitForCreatedThreads does not return while this thread is still busy with its
    // object and handle.
    if (created) CreatedThreadEnds(true, exit_code);
}

// Threads not made by CreateThread, such as the main one, get their object here on first use. The
// handle table's reference keeps it alive after the local one goes.
ThreadObject *Current() {
    if (current_thread != nullptr) return current_thread;
    auto thread = std::make_shared<ThreadObject>();
    thread->identity = wce::InsertHandle(thread, true);
    Attach(thread);
    return thread.get();
}

std::shared_ptr<ThreadObject> FindThread(HANDLE handle) {
    // GetCurrentThread() gives the same constant in every thread, so it is swapped for the
    // caller's own identity before the lookup.
    if (handle == GetCurrentThread()) handle = Current()->identity;
    return wce::LookupHandleAs<ThreadObject>(handle);
}

// `raw` is a reference on the heap that this thread takes over and frees. The local copy keeps the
// object alive while the start routine runs.
void *StartThread(void *raw) {
    std::shared_ptr<ThreadObject> thread = *static_cast<std::shared_ptr<ThreadObject> *>(raw);
    delete static_cast<std::shared_ptr<ThreadObject> *>(raw);
    Attach(thread);
    thread->exit_code.store(thread->start(thread->parameter));
    return nullptr;  // the end key finishes the thread
}

// A deadline on the monotonic clock, which setting the date does not move. At 10.7 s, 2500 ms give
// 12 s and 1200000000 ns, carried over to 13.2 s.
timespec After(long milliseconds) {
    timespec at = {};
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += milliseconds / 1000;
    at.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

// Recomputes the time left at each call, so early wakeups do not lengthen the whole wait. `left`
// is untouched once the deadline has passed.
bool Before(const timespec &deadline, timespec *left) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The second term may be negative: from 11.9 s to 12.1 s it is 1000000000 - 800000000 =
    // 200000000 ns.
    long long nanoseconds =
        (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
    if (nanoseconds <= 0) return false;
    left->tv_sec = static_cast<time_t>(nanoseconds / 1000000000LL);
    left->tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    return true;
}

// Stops the thread in its handler; false (last error set) when it cannot be stopped.
bool Park(ThreadObject &thread) {
    // The caller holds `control`, so there is one suspender at a time working on the park word.
    pid_t tid = thread.tid.load();
    if (tid == 0 || thread.HasEnded()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Set before the signal goes out, as the handler stops only when it finds kRequested.
    thread.park.store(kRequested);
    if (syscall(SYS_tgkill, getpid(), tid, kSuspendSignal) != 0) {
        thread.park.store(kRunning);
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    timespec deadline = After(kParkWaitMilliseconds), left = {};
    while (thread.park.load() == kRequested && Before(deadline, &left)) {
        FutexWait(&thread.park, kRequested, &left);
    }
    // Settles the race at the deadline: if the thread parked after the last check, the exchange
    // fails and the suspension stands. Otherwise the signal, should it still arrive, finds
    // kRunning.
    int expected = kRequested;
    if (thread.park.compare_exchange_strong(expected, kRunning)) {  // withdrawn: it never stopped
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    return true;
}

void Unpark(ThreadObject &thread) {
    // Stored before the wake; a thread woken while the word still says kParked would go back to
    // sleep.
    thread.park.store(kRunning);
    FutexWake(&thread.park);
}

// R0 to R12 in the platform's context and in the saved host registers, in order.
constexpr DWORD CONTEXT::*kContextIntegers[13] = {
    &CONTEXT::R0,  &CONTEXT::R1,  &CONTEXT::R2, &CONTEXT::R3, &CONTEXT::R4,
    &CONTEXT::R5,  &CONTEXT::R6,  &CONTEXT::R7, &CONTEXT::R8, &CONTEXT::R9,
    &CONTEXT::R10, &CONTEXT::R11, &CONTEXT::R12};
// The host calls R11 arm_fp and R12 arm_ip; both tables must keep the same order, since one index
// is used for both.
constexpr unsigned long mcontext_t::*kSavedIntegers[13] = {
    &mcontext_t::arm_r0, &mcontext_t::arm_r1, &mcontext_t::arm_r2,  &mcontext_t::arm_r3,
    &mcontext_t::arm_r4, &mcontext_t::arm_r5, &mcontext_t::arm_r6,  &mcontext_t::arm_r7,
    &mcontext_t::arm_r8, &mcontext_t::arm_r9, &mcontext_t::arm_r10, &mcontext_t::arm_fp,
    &mcontext_t::arm_ip};

bool ValidContextFlags(DWORD flags) {
    return (flags & CONTEXT_ARM) != 0 && (flags & ~CONTEXT_FULL) == 0;
}

// All bits of the part are compared because each part includes the processor bit, which any valid
// flags share.
bool Chooses(DWORD flags, DWORD part) { return (flags & part) == part; }

// Hands the saved registers of the suspended thread the handle names to
// `transfer`, with the thread's control lock held; FALSE (last error set) for
// an unknown thread, a missing context, wrong flags or a running thread.
template <typename Transfer>
BOOL WithParkedRegisters(HANDLE handle, const CONTEXT *context, Transfer transfer) {
    std::shared_ptr<ThreadObject> thread = FindThread(handle);
    if (!thread || context == nullptr || !ValidContextFlags(context->ContextFlags)) {
        SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Held through the transfer, so that ResumeThread cannot release the thread and its signal
    // frame meanwhile.
    wce::SuspendGuard guard(thread->control);
    ucontext_t *saved = thread->parked_context.load();
    if (thread->suspend_count == 0 || saved == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    transfer(saved->uc_mcontext);
    return TRUE;
}

}  // namespace

namespace wce {
// Blocks until no thread made by CreateThread is left running. The codes come in the order the
// threads ended, and the swap empties the list, so each is handed out once.
std::vector<DWORD> WaitForCreatedThreads() {
    std::unique_lock<std::mutex> guard(Created().lock);
    Created().changed.wait(guard, [] { return Created().running == 0; });
    std::vector<DWORD> exit_codes;
    exit_codes.swap(Created().exit_codes);
    return exit_codes;
}

CallIntoOtherProcess::CallIntoOtherProcess() { Current()->foreign_calls.fetch_add(1); }
CallIntoOtherProcess::~CallIntoOtherProcess() { Current()->foreign_calls.fetch_sub(1); }

// Sets the depth to 0 for this object's lifetime and then restores it, so the thread counts as
// being in its own process even inside nested foreign calls. It must be destroyed on the thread
// that made it.
BackInOwnProcess::BackInOwnProcess() : foreign_calls_(Current()->foreign_calls.exchange(0)) {}
BackInOwnProcess::~BackInOwnProcess() { Current()->foreign_calls.store(foreign_calls_); }

unsigned TimesStopped() { return Current()->times_stopped.load(); }
}  // namespace wce

extern "C" HANDLE CreateThread(LPVOID, DWORD stack_size, LPTHREAD_START_ROUTINE start,
                               LPVOID parameter, DWORD flags, LPDWORD thread_id) {
    // No creation flag is supported, a suspended start included, so a request for one fails
    // instead of being ignored.
    if (start == nullptr || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    InstallOnce();
    auto thread = std::make_shared<ThreadObject>();
    thread->start = start;
    thread->parameter = parameter;
    thread->created = true;
    HANDLE handle = wce::InsertHandle(thread);
    if (handle == nullptr) return nullptr;
    thread->identity = wce::InsertHandle(thread, true);
    // Each failure from here on takes back what was already registered, so no handle to a thread
    // that never ran remains.
    if (thread->identity == nullptr) {
        wce::RemoveHandle(handle);
        return nullptr;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins the thread; waiters use the object's own end signal instead.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stack_size != 0) pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t ignored;
    // The new thread may start after this function has returned, so it gets a reference of its own
    // on the heap.
    auto *carried = new std::shared_ptr<ThreadObject>(thread);
    // Counted before the thread exists: a short thread could otherwise end, and be subtracted,
    // before it was added.
    CreatedThreadStarts();
    int failed = pthread_create(&ignored, &attributes, StartThread, carried);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        delete carried;
        CreatedThreadEnds(false, 0);
        wce::RemoveHandle(thread->identity);
        wce::RemoveHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The same value GetCurrentThreadId returns inside the new thread.
    if (thread_id != nullptr)
        *thread_id = static_cast<DWORD>(reinterpret_cast<uintptr_t>(thread->identity));
    return handle;
}

extern "C" DWORD GetCurrentThreadId(void) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(Current()->identity));
}

// A thread whose start routine has returned still reports STILL_ACTIVE until FinishThread marks it
// ended; by then the exit code is final.
extern "C" BOOL GetExitCodeThread(HANDLE handle, LPDWORD exit_code) {
    std::shared_ptr<ThreadObject> thread = FindThread(handle);
    if (!thread || exit_code == nullptr) {
        SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exit_code = thread->HasEnded() ? thread->exit_code.load() : STILL_ACTIVE;
    return TRUE;
}

extern "C" DWORD SuspendThread(HANDLE handle) {
    std::shared_ptr<ThreadObject> thread = FindThread(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SUSPEND_FAILED;
    }
    if (thread.get() == current_thread) {  // nobody would be left to take its registers back
        SetLastError(ERROR_INVALID_PARAMETER);
        return SUSPEND_FAILED;
    }
    wce::SuspendGuard guard(thread->control);
    // Only the first suspension stops the thread; further ones just count. The result is the count
    // before the call, so two in a row return 0 and 1, and a failed stop leaves it at 0.
    if (thread->suspend_count == 0 && !Park(*thread)) return SUSPEND_FAILED;
    return thread->suspend_count++;
}

extern "C" DWORD ResumeThread(HANDLE handle) {
    std::shared_ptr<ThreadObject> thread = FindThread(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SUSPEND_FAILED;
    }
    wce::SuspendGuard guard(thread->control);
    DWORD previous = thread->suspend_count;
    // After two suspensions the first resume returns 2 and the thread stays stopped; the second
    // returns 1 and lets it go. A thread that is not suspended gives 0 and is left alone.
    if (previous > 0 && --thread->suspend_count == 0) Unpark(*thread);
    return previous;
}

// ContextFlags is read from the caller's record, and registers of parts not chosen there keep
// their old contents.
extern "C" BOOL GetThreadContext(HANDLE handle, CONTEXT *context) {
    return WithParkedRegisters(handle, context, [context](const mcontext_t &registers) {
        if (Chooses(context->ContextFlags, CONTEXT_INTEGER)) {
            for (int index = 0; index < 13; ++index) {
                context->*kContextIntegers[index] =
                    static_cast<DWORD>(registers.*kSavedIntegers[index]);
            }
        }
        if (Chooses(context->ContextFlags, CONTEXT_CONTROL)) {
            context->Sp = static_cast<DWORD>(registers.arm_sp);
            context->Lr = static_cast<DWORD>(registers.arm_lr);
            context->Pc = static_cast<DWORD>(registers.arm_pc);
            context->Psr = static_cast<DWORD>(registers.arm_cpsr);
        }
    });
}

// The values go into the signal frame and take effect when the thread is resumed and its handler
// returns.
extern "C" BOOL SetThreadContext(HANDLE handle, const CONTEXT *context) {
    return WithParkedRegisters(handle, context, [context](mcontext_t &registers) {
        if (Chooses(context->ContextFlags, CONTEXT_INTEGER)) {
            for (int index = 0; index < 13; ++index) {
                registers.*kSavedIntegers[index] = context->*kContextIntegers[index];
            }
        }
        if (Chooses(context->ContextFlags, CONTEXT_CONTROL)) {
            registers.arm_sp = context->Sp;
            registers.arm_lr = context->Lr;
            registers.arm_pc = context->Pc;
            // The status register also holds the Thumb state bit, so it has to suit the code that
            // Pc points to.
            registers.arm_cpsr = context->Psr;
        }
    });
}

extern "C" HANDLE GetThreadActiveProcess(HANDLE handle) {
    std::shared_ptr<ThreadObject> thread = FindThread(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The depth is atomic because the thread may be changing it during this read; no suspension is
    // needed.
    return thread->foreign_calls.load() > 0 ? DRIVER_PROCESS_HANDLE : GetCurrentProcess();
}

extern "C" void Sleep(DWORD milliseconds) {
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    // The suspension signal interrupts nanosleep, which leaves the remaining time in `left`, so
    // the sleep goes on with the rest instead of starting over.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}
