// Which console driver stands behind the console device and the standard
// streams: the terminal console when the program's standard output is a
// terminal (keys come from standard input, in raw mode when that is a
// terminal too), else the recording double. Chosen once, at the first use.
#pragma once
#include "devio.h"

namespace wce {

DeviceDriver &ActiveConsoleDriver();

// Test control: the double from now on, also on a terminal. Only before
// the first use of the console counts.
void UseConsoleDriverDouble();

}  // namespace wce
