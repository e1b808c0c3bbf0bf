#include "vm_fixture.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A VM program or the reader can end the whole process with status 0
// ("exit", the end of input); CTest would count such a cut-short test as
// passed. The guard turns an exit during a test into a failure; the child of
// a death test (EXPECT_EXIT) keeps the status it exits with.
namespace {

bool test_running;

void exit_inside_test() {
    if (!test_running || ::testing::internal::InDeathTestChild()) return;
    std::fprintf(stderr, "the program ended inside a test, before the test finished\n");
    std::_Exit(1);
}

struct exit_guard : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { test_running = true; }
    void OnTestEnd(const ::testing::TestInfo &) override { test_running = false; }
};

const bool exit_guard_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new exit_guard);
    std::atexit(exit_inside_test);
    return true;
}();

} // namespace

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

// One pass as compile_file makes it, without the text streams.
static codeptr one_pass(const std::vector<std::string> &lines) {
    code_block_open = false;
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
