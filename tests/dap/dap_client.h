// A client of qel-dap for the tests: it starts the adapter with pipes for its
// standard streams, sends requests and reads responses and events, every
// read with a time limit, so that a test fails instead of hanging.
#pragma once
#include <sys/types.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include "framing.h"

using json = nlohmann::json;

// The time limit of one wait for a message (sanitizer builds are slow).
constexpr int read_timeout_ms = 20000;

class dap_client {
public:
    // Starts the adapter in the folder cwd.
    explicit dap_client(const std::string &cwd);
    ~dap_client();
    dap_client(const dap_client &) = delete;
    dap_client &operator=(const dap_client &) = delete;

    // Sends a request; its seq.
    int send(const std::string &command, const json &arguments = json::object());
    void send_raw(const std::string &bytes);
    // The response to the request seq; the events before it are kept. A
    // null json when none came in time (the test has failed then).
    json response(int seq);
    json call(const std::string &command, const json &arguments = json::object()) {
        return response(send(command, arguments));
    }
    // "initialize", then "launch" with the arguments: the launch's response.
    json start(const json &launch) {
        call("initialize", {{"adapterID", "qel"}});
        return call("launch", launch);
    }
    // The first event of that name (of one of those names) not taken yet;
    // null when none came in time.
    json event(const std::string &name) { return event(std::vector<std::string>{name}); }
    json event(const std::vector<std::string> &names);
    // Every output event's text of a category so far, in order.
    std::string output(const std::string &category) const;
    // Closes the adapter's input and waits for it to end: its exit status,
    // or -1 when it did not end in time (it is then killed).
    int finish();

private:
    bool read(json &message);  // false on time out or end

    pid_t pid_ = -1;
    int to_adapter_ = -1;
    int from_fd_ = -1;
    message_reader from_adapter_;  // reads from_fd_
    int seq_ = 1;
    std::vector<json> events_;
    std::vector<bool> taken_;
};
