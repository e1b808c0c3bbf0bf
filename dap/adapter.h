// qel-dap's session: one program launched, debugged and ended over the
// Debug Adapter Protocol. Requests come from the client's stream; responses
// and events (stopped, output, exited, terminated) go back on the other.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include "framing.h"
#include "qeldebug.h"

class adapter {
public:
    adapter(int in_fd, int out_fd);
    ~adapter();
    adapter(const adapter &) = delete;
    adapter &operator=(const adapter &) = delete;
    // Serves requests until "disconnect" or the end of the client's stream.
    void serve();

private:
    using json = nlohmann::json;
    enum class phase {
        idle,      // no program launched
        launched,  // assembled, standing at its entry, configuration not done
        stopped,   // standing between two instructions
        running,   // going on toward a goal, in slices
        halted,    // stopped at a fault or a stack overflow; going on ends it
        ended,     // exited and terminated were sent
    };

    // --- messages -------------------------------------------------------
    void send(json message);
    void respond(const json &request, json body = json::object());
    void fail(const json &request, const std::string &message);
    void event(const std::string &name, json body = json::object());
    // Handles one message, waiting without a limit (timeout_ms < 0); or,
    // while the program runs, those that arrived (timeout_ms 0).
    void receive(int timeout_ms);
    void handle(const std::string &text);
    void dispatch(const json &request);
    bool allowed(const json &request, std::initializer_list<phase> phases);

    // --- requests -------------------------------------------------------
    void on_initialize(const json &request);
    void on_launch(const json &request);
    bool open_launch_files(const json &request, const json &args);
    void on_set_breakpoints(const json &request);
    void on_configuration_done(const json &request);
    void on_other_breakpoints(const json &request);
    void on_threads(const json &request);
    void on_stack_trace(const json &request);
    void on_scopes(const json &request);
    void on_variables(const json &request);
    void on_set_variable(const json &request);
    void on_resume(const json &request, qel_motion motion);
    void on_pause(const json &request);
    void on_read_memory(const json &request);
    void on_evaluate(const json &request);
    void on_terminate(const json &request);
    void on_disconnect(const json &request);

    // --- the run --------------------------------------------------------
    void run_slice();
    void report_stop(qel_stop_reason reason);
    void finish();  // exited with the program's status, then terminated
    json register_variables();
    json sva_variables();
    json frame_json(int k);
    json source_json() const;  // the launched program as a protocol Source

    // --- output and input of the program ---------------------------------
    void output(const char *category, const std::string &text);
    void flush_outputs();
    static int read_input(void *self);
    static void write_program_output(void *self, const char *bytes, size_t n);
    FILE *output_stream(const char *category);

    message_reader reader_;
    int out_fd_;
    int seq_ = 1;
    bool done_ = false;
    phase phase_ = phase::idle;
    qel_motion motion_ = QEL_GO_CONTINUE;
    bool stop_on_entry_ = false;
    bool no_debug_ = false;  // "Run without debugging": no stops

    qel_machine *m_ = nullptr;
    std::string program_;  // the source's absolute path
    FILE *messages_ = nullptr, *diagnostics_ = nullptr;
    FILE *qelin_ = nullptr, *input_ = nullptr;  // the program's input, in this order
    std::string last_diagnostic_;
    std::string partial_diagnostic_;
    // The ids of the breakpoints at each address, as the client set them.
    std::map<uint32_t, std::vector<int>> breakpoint_ids_;
    int next_breakpoint_id_ = 1;
};
