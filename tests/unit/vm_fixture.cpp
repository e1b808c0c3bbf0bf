#include "vm_fixture.h"
#include <cstring>

void reset_machine() {
    std::memset(arena, 0, sizeof arena);
    std::memset(reg, 0, sizeof reg);
    std::memset(label, 0, sizeof label);
    nlab = 0;
    sp = 0;
    run_status = 0;
    gnw = 0;
    last_label[0] = 0;
    code_block_open = false;
    f_tasm = f_asmi = f_asml = f_x86 = nullptr;
    init();
}

static codeptr one_pass(const std::vector<std::string> &lines) {
    codeptr p = cod_base;
    for (const std::string &l : lines) p = compile_string(p, (l + "\n").c_str());
    return p;
}

codeptr assemble(const std::vector<std::string> &lines) {
    one_pass(lines);
    store32(sva_base + 4, 0);
    gnw = 0;
    return one_pass(lines);
}

std::vector<uint32_t> words_until(codeptr end) {
    std::vector<uint32_t> w;
    for (codeptr p = cod_base; p + 4 <= end; p += 4) w.push_back(load32(p));
    return w;
}
