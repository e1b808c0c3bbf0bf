// The debugger's state between its commands: where the dump command "d ADR
// LEN" began last and how many words it showed.
#pragma once

struct debugger_state {
    unsigned dump_adr = 0;
    unsigned dump_len = 0;
};
