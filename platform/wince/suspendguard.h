// A lock of the layer that a thread never holds while it is suspended.
// SuspendThread stops a thread with kSuspendSignal; the thread that suspended
// it then calls the layer (GetThreadContext, ResumeThread, ...), which takes
// the layer's locks. Each lock of the layer is therefore taken with that
// signal blocked, so that a thread can only be stopped outside of them.
#pragma once
#include <signal.h>

#include <mutex>

namespace wce {

constexpr int kSuspendSignal = SIGUSR2;

class SuspendGuard {
public:
    explicit SuspendGuard(std::mutex &mutex) : mutex_(mutex) {
        sigset_t suspend;
        sigemptyset(&suspend);
        sigaddset(&suspend, kSuspendSignal);
        pthread_sigmask(SIG_BLOCK, &suspend, &saved_);
        mutex_.lock();
    }
    ~SuspendGuard() {
        mutex_.unlock();
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    SuspendGuard(const SuspendGuard &) = delete;
    SuspendGuard &operator=(const SuspendGuard &) = delete;

private:
    std::mutex &mutex_;
    sigset_t saved_;
};

}  // namespace wce
