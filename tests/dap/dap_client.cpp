// The test client's process handling and message exchange.
#include "dap_client.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Runs the adapter as a child process behind two pipes and exchanges JSON messages with it.
// Requests are numbered as they go out, and a wait for a response stores the events it meets in
// events_, with a flag at the same index of taken_. A wait for an event searches that store before
// it reads more. Closing the child's input tells it to end, and its exit status is then collected.
pid_t start_adapter(const std::string &cwd, int &to_child, int &from_child) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // The child must drop its copy of in[1] too: while any write end is open, its standard
        // input never reports an end.
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        if (chdir(cwd.c_str()) == 0) execl(QEL_DAP_PATH, "qel-dap", (char *)nullptr);
        // _exit skips the exit handlers and stdio buffers copied from the test process; finish()
        // then returns 127.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_child = in[1];
    from_child = out[0];
    return pid;
}

int start_and_get_output(const std::string &cwd, pid_t &pid, int &to_child, int &from_child) {
    pid = start_adapter(cwd, to_child, from_child);
    return from_child;
}

}  // namespace

// pid_, to_adapter_ and from_fd_ must stay declared before from_adapter_: their -1 initialisers
// then run first, and the call fills them in. Declared after it, they would be reset to -1.
dap_client::dap_client(const std::string &cwd)
    : from_adapter_(start_and_get_output(cwd, pid_, to_adapter_, from_fd_)) {
    // A client that writes to an adapter gone must fail the test, not die.
    signal(SIGPIPE, SIG_IGN);
}

dap_client::~dap_client() {
    if (pid_ > 0) finish();
}

int dap_client::send(const std::string &command, const json &arguments) {
    const int seq = seq_++;
    json request = {{"seq", seq}, {"type", "request"}, {"command", command}};
    if (!arguments.is_null()) request["arguments"] = arguments;
    EXPECT_TRUE(write_message(to_adapter_, request.dump())) << command;
    return seq;
}

void dap_client::send_raw(const std::string &bytes) {
    EXPECT_EQ(write(to_adapter_, bytes.data(), bytes.size()), (ssize_t)bytes.size());
}

bool dap_client::read(json &message) {
    std::string body, error;
    switch (from_adapter_.next(body, error, read_timeout_ms)) {
        case message_reader::outcome::message:
            message = json::parse(body, nullptr, false);
            EXPECT_FALSE(message.is_discarded()) << "the adapter sent no JSON: " << body;
            return !message.is_discarded();
        case message_reader::outcome::malformed:
            ADD_FAILURE() << "the adapter sent a malformed message: " << error;
            return false;
        case message_reader::outcome::timeout:
            ADD_FAILURE() << "no message from the adapter in " << read_timeout_ms << " ms";
            return false;
        // The end of the stream adds no failure here; response() and event() report what they were
        // still waiting for.
        case message_reader::outcome::end: return false;
    }
    return false;
}

json dap_client::response(int seq) {
    for (json m; read(m);) {
        if (m.value("type", "") == "event") {
            events_.push_back(m);
            taken_.push_back(false);
            continue;
        }
        // A response to another request is a failure and is dropped, so responses must be
        // collected in the order of their requests.
        if (m.value("type", "") == "response" && m.value("request_seq", -1) == seq) return m;
        ADD_FAILURE() << "unexpected message: " << m.dump();
    }
    ADD_FAILURE() << "no response to request " << seq;
    return json();
}

json dap_client::event(const std::vector<std::string> &names) {
    const std::string name = names.front();
    for (size_t i = 0;; i++) {
        if (i == events_.size()) {
            json m;
            if (!read(m)) break;
            if (m.value("type", "") != "event") {
                ADD_FAILURE() << "unexpected message while waiting for " << name << ": "
                              << m.dump();
                continue;
            }
            events_.push_back(m);
            taken_.push_back(false);
        }
        const std::string kind = events_[i].value("event", "");
        if (!taken_[i] && std::find(names.begin(), names.end(), kind) != names.end()) {
            // The event is marked, not erased, because output() still reads the whole store. A
            // second wait for "stopped" thus finds the next stop, not this one.
            taken_[i] = true;
            return events_[i];
        }
    }
    ADD_FAILURE() << "no '" << name << "' event";
    return json();
}

std::string dap_client::output(const std::string &category) const {
    std::string text;
    // Only events already read count, so wait for a later event, such as "exited", before
    // comparing the text.
    for (const json &e : events_)
        if (e.value("event", "") == "output" && e["body"].value("category", "") == category)
            text += e["body"].value("output", "");
    return text;
}

int dap_client::finish() {
    if (to_adapter_ >= 0) close(to_adapter_);
    to_adapter_ = -1;
    if (pid_ <= 0) return -1;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(read_timeout_ms);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, which lets the loop check the deadline
    // between sleeps of 10 ms.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            ADD_FAILURE() << "the adapter did not end when its input ended";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    close(from_fd_);
    // Death by a signal gives 128 plus its number, as in a shell: signal 11 gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
