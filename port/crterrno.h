// The C run-time error cell of the port library.
#pragma once

extern "C" int *_errno(void);
