// The platform has no environment: every variable is unset.
#include "system_crt.h"

char *crt_getenv(const char *) { return nullptr; }
