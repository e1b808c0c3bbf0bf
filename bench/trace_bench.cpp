// trace_bench [--steps N] [--rounds R] SOURCE: the speed of qel's tracer.
// Assembles SOURCE (bench/loop.qel runs long enough) and traces it R times
// (default 5) for N instructions each (default 200000, the step limit of a
// run), the trace written to /dev/null, as the fuzz targets write it; prints
// the instructions per second of the fastest round and the trace's bytes per
// instruction.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "qelvm.h"

namespace {

struct options {
    unsigned long long steps = 200000;
    int rounds = 5;
    const char *source = nullptr;
};

bool parse(int argc, char **argv, options &opt) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc)
            opt.steps = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            opt.rounds = std::atoi(argv[++i]);
        else
            opt.source = argv[i];
    }
    return opt.source && opt.steps > 0 && opt.rounds > 0;
}

// A traced run that reaches the step limit, as a long program does.
bool trace_run(qel_machine *m, unsigned long long steps) {
    if (qel_run_mode(m, QEL_MODE_TRACE) == QEL_STATUS_STEP_LIMIT) return true;
    std::fprintf(stderr, "trace_bench: the run ended before %llu instructions\n", steps);
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    options opt;
    if (!parse(argc, argv, opt)) {
        std::fprintf(stderr, "usage: trace_bench [--steps N] [--rounds R] SOURCE\n");
        return 2;
    }
    FILE *null_in = std::fopen("/dev/null", "r");
    FILE *trace = std::fopen("/dev/null", "w");
    qel_machine *m = qel_open();
    if (!null_in || !trace || !m) return 1;
    qel_set_streams(m, null_in, trace);
    qel_set_messages(m, nullptr);
    qel_set_diagnostics(m, nullptr);
    if (qel_assemble_file(m, opt.source, nullptr) != QEL_STATUS_OK) {
        std::fprintf(stderr, "trace_bench: %s does not assemble\n", opt.source);
        return 1;
    }
    qel_set_step_limit(m, opt.steps);
    // One run into a file, for the size of the trace; then the timed ones.
    FILE *sized = std::tmpfile();
    if (!sized) return 1;
    qel_set_streams(m, nullptr, sized);
    if (!trace_run(m, opt.steps)) return 1;
    const double bytes = (double)std::ftell(sized);
    qel_set_streams(m, nullptr, trace);
    double best = 0;
    for (int round = 0; round < opt.rounds; round++) {
        const auto start = std::chrono::steady_clock::now();
        if (!trace_run(m, opt.steps)) return 1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (best == 0 || took.count() < best) best = took.count();
    }
    std::printf("trace: %llu instructions in %.3f s: %.0f instructions a second, %.1f bytes "
                "each\n",
                opt.steps, best, (double)opt.steps / best, bytes / (double)opt.steps);
    std::fclose(sized);
    qel_close(m);
    std::fclose(trace);
    std::fclose(null_in);
    return 0;
}
