// Memory for the code that the tool assembles: writable and executable, at a
// chosen address or anywhere, followed by an inaccessible guard page so that
// code running past its area stops instead of overwriting other memory.
#pragma once
#include <cstdint>

struct codearea {
    uint32_t base;  // where the code starts
    uint32_t size;  // bytes usable from base
};

bool mapat(uint32_t address, uint32_t size, codearea &area);
bool mapanywhere(uint32_t size, codearea &area);
