#include "vm_fixture.h"

namespace {
machine the_test_machine;
}
machine &vm = the_test_machine;

// Diagnostics are dropped: a test that reads them sets vm.diag.
void reset_machine() {
    vm.reset();
    vm.init();
    vm.diag = nullptr;
}

// One pass as compile_file makes it, without the text streams.
static codeptr one_pass(const std::vector<std::string> &lines) {
    vm.assembly.code_block_open = false;
    codeptr p = cod_base;
    for (const std::string &l : lines) p = vm.compile_string(p, (l + "\n").c_str());
    return p;
}

codeptr assemble(const std::vector<std::string> &lines) {
    one_pass(lines);
    vm.store32(chain_head_addr, 0);
    vm.assembly.gnw = 0;
    return one_pass(lines);
}

std::vector<uint32_t> words_until(codeptr end) {
    std::vector<uint32_t> w;
    for (codeptr p = cod_base; p + 4 <= end; p += 4) w.push_back(vm.load32(p));
    return w;
}
