// The core library as the port library sees it: every call of the layer that
// the console and signal support use. Time, files and process creation have
// headers of their own.
#pragma once
#include "codepage.h"
#include "devio.h"
#include "handles.h"
#include "lasterror.h"
#include "localmem.h"
#include "mapping.h"
#include "stdstreams.h"
#include "termination.h"
#include "textfmt.h"
#include "threadctl.h"
#include "widestr.h"
