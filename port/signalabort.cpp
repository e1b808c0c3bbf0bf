// abort: the message, SIGABRT, and the abnormal exit with code 3.
#include "signalstate.h"
#include "stdstreams.h"

extern "C" int raise(int number) noexcept;

extern "C" [[noreturn]] void abort(void) noexcept {
    ce_fprintf(_getstdfilex(2), "%s", "\nabnormal program termination\n");
    raise(crt::kSigAbrt);
    port::AbnormalExit();
}
