// The machine behind a qel_machine handle of the embedding interface
// (qelvm.h) and of the debugging interface (qeldebug.h).
#pragma once
#include "interface/debugsession.h"
#include "core/machine.h"
#include "interface/qelvm.h"

struct qel_machine {
    machine vm;
    FILE *program_out = stdout;
    FILE *messages = stdout;
    bool messages_follow_output = true;  // messages go where the program writes
    FILE *own_in = nullptr, *own_out = nullptr, *own_null = nullptr;  // streams made here
    qel_io io = {};  // the callbacks behind own_in and own_out
    // The buffers of own_in and own_out (the size the C library would give
    // them), so that making the streams allocates no buffer: setting new
    // callbacks costs the same whether the old streams were used or not.
    char io_buffer[2][BUFSIZ];
    assembly_outputs outputs;
    int status = 0;
    debug_session debug;
};
