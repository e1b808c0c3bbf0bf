// A whole debugging session as an editor drives it: a breakpoint in a called
// routine, the call stack and the registers there, step over, step out, step
// in, and on to the exit status, with the program's output as output events
// that match what "qel r" prints.
#include <gtest/gtest.h>
#include <fstream>
#include "calls_program.h"
#include "dap_client.h"
#include "dap_files.h"

namespace {

const char *const program = calls_program;

// The line and routine of each frame of a stack trace, innermost first.
std::vector<std::pair<int, std::string>> frames(dap_client &c) {
    json r = c.call("stackTrace", {{"threadId", 1}});
    std::vector<std::pair<int, std::string>> result;
    for (const json &f : r["body"]["stackFrames"]) result.push_back({f["line"], f["name"]});
    return result;
}

// Steps with the request and expects a stop of that reason at line.
void step(dap_client &c, const char *request, int line) {
    EXPECT_TRUE(c.call(request, {{"threadId", 1}})["success"]) << request;
    json stopped = c.event("stopped");
    EXPECT_EQ(stopped["body"]["reason"], "step") << request;
    auto f = frames(c);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f[0].first, line) << request;
}

std::string register_value(dap_client &c, const std::string &name) {
    return c.call("evaluate", {{"expression", name}})["body"].value("result", "");
}

TEST(DebugAdapter, AWholeSessionFromBreakpointToExit) {
    test_folder dir;
    const std::string source = dir.write("prog.qel", program);
    const std::string input = dir.write("in.txt", "5\n");
    dap_client c(dir.path);

    json init = c.call("initialize", {{"adapterID", "qel"}, {"linesStartAt1", true}});
    EXPECT_TRUE(init["success"]);
    EXPECT_TRUE(init["body"]["supportsConfigurationDoneRequest"]);
    EXPECT_TRUE(c.call("launch", {{"program", source}, {"input", input}})["success"]);
    c.event("initialized");

    // Line 13 holds only a label: the breakpoint moves to line 14.
    json set = c.call("setBreakpoints",
                      {{"source", {{"path", source}}}, {"breakpoints", {{{"line", 13}}}}});
    ASSERT_EQ(set["body"]["breakpoints"].size(), 1u);
    const json bp = set["body"]["breakpoints"][0];
    EXPECT_TRUE(bp["verified"]);
    EXPECT_EQ(bp["line"], 14);
    EXPECT_TRUE(c.call("configurationDone")["success"]);

    json stopped = c.event("stopped");
    EXPECT_EQ(stopped["body"]["reason"], "breakpoint");
    EXPECT_EQ(stopped["body"]["hitBreakpointIds"], json::array({bp["id"]}));
    json threads = c.call("threads")["body"]["threads"];
    ASSERT_EQ(threads.size(), 1u);

    // inc, called from twice (line 10), called from the program (line 3).
    using frame = std::pair<int, std::string>;
    EXPECT_EQ(frames(c), (std::vector<frame>{{14, "inc"}, {10, "twice"}, {3, "(program)"}}));
    json trace = c.call("stackTrace", {{"threadId", 1}, {"startFrame", 1}, {"levels", 1}});
    EXPECT_EQ(trace["body"]["totalFrames"], 3);
    ASSERT_EQ(trace["body"]["stackFrames"].size(), 1u);
    EXPECT_EQ(trace["body"]["stackFrames"][0]["source"]["path"], source);

    // The registers: r0 holds the number read; rB the data stack's start.
    json scopes = c.call("scopes", {{"frameId", 1}})["body"]["scopes"];
    ASSERT_EQ(scopes.size(), 1u);
    json vars = c.call("variables", {{"variablesReference", scopes[0]["variablesReference"]}});
    json regs = vars["body"]["variables"];
    ASSERT_EQ(regs.size(), 17u);
    EXPECT_EQ(regs[0]["name"], "r0");
    EXPECT_EQ(regs[0]["value"], "00000005");
    EXPECT_EQ(regs[11]["name"], "rB");
    EXPECT_EQ(regs[11]["value"], "00110000");
    EXPECT_EQ(regs[16]["name"], "sva");
    json sva = c.call("variables", {{"variablesReference", regs[16]["variablesReference"]}});
    EXPECT_EQ(sva["body"]["variables"].size(), 16u);
    // The first instruction's word, by address and through readMemory.
    EXPECT_EQ(register_value(c, "[110000]"), "001300FF");
    EXPECT_EQ(register_value(c, "inc"), "0001010F");  // "r1=1", where the label inc stands
    json mem = c.call("readMemory", {{"memoryReference", "0x110000"}, {"count", 4}});
    EXPECT_EQ(mem["body"]["data"], "/wATAA==");

    // Through inc and back into twice, over the second call, out to the program.
    step(c, "next", 15);
    step(c, "next", 16);
    step(c, "next", 11);
    EXPECT_EQ(register_value(c, "r0"), "00000006");
    // Without the breakpoint, which the second call of inc would meet.
    c.call("setBreakpoints", {{"source", {{"path", source}}}, {"breakpoints", json::array()}});
    step(c, "next", 12);
    EXPECT_EQ(register_value(c, "r0"), "00000007");
    step(c, "stepOut", 4);
    EXPECT_EQ(frames(c).size(), 1u);
    step(c, "next", 5);
    EXPECT_EQ(c.output("stdout"), " 7 ");
    step(c, "stepIn", 10);
    EXPECT_EQ(frames(c), (std::vector<frame>{{10, "twice"}, {5, "(program)"}}));

    // A register written by the client, then on to the end.
    EXPECT_EQ(c.call("setVariable",
                     {{"variablesReference", 1}, {"name", "r0"}, {"value", "10"}})["body"]["value"],
              "00000010");
    EXPECT_TRUE(c.call("continue", {{"threadId", 1}})["success"]);
    EXPECT_EQ(c.event("exited")["body"]["exitCode"], 0x12);
    c.event("terminated");
    EXPECT_EQ(c.output("stdout"), " 7  18 ");
    EXPECT_TRUE(c.call("disconnect")["success"]);
    EXPECT_EQ(c.finish(), 0);
}

// Runs the program in the adapter without stopping (or stopping at every
// breakpoint given and going on) and compares with "qel r".
void compare_with_command_line(const char *what, const std::string &text, const std::string &in,
                               std::vector<int> breakpoint_lines) {
    test_folder dir;
    const std::string source = dir.write("prog.qel", text);
    const std::string input = in.empty() ? "" : dir.write("in.txt", in);
    const command_run expected = run_qel(dir, source, input);
    dap_client c(dir.path);
    c.call("initialize");
    json launch = {{"program", source}};
    if (!input.empty()) launch["input"] = input;
    // Without breakpoints: the editor's "run without debugging", which
    // never stops, not even at a breakpoint it was given.
    const bool no_debug = breakpoint_lines.empty();
    if (no_debug) launch["noDebug"] = true;
    EXPECT_TRUE(c.call("launch", launch)["success"]) << what;
    json lines = json::array({{{"line", 1}}});
    for (int l : breakpoint_lines) lines.push_back({{"line", l}});
    c.call("setBreakpoints", {{"source", {{"path", source}}}, {"breakpoints", lines}});
    c.call("configurationDone");
    // Each stop goes on (a fault stops the run where it happened; going on
    // ends it).
    int exit_code = -1;
    for (int stops = 0; stops < 100 && exit_code < 0; stops++) {
        json e = c.event(std::vector<std::string>{"stopped", "exited"});
        if (e.is_null()) break;
        if (no_debug) {
            EXPECT_EQ(e["event"], "exited") << what;
        }
        if (e["event"] == "exited")
            exit_code = e["body"]["exitCode"];
        else
            c.call("continue", {{"threadId", 1}});
    }
    EXPECT_EQ(exit_code & 255, expected.status) << what;
    EXPECT_EQ(c.output("console") + c.output("stdout"), expected.out) << what;
    EXPECT_EQ(c.output("stderr"), expected.err) << what;
    c.call("disconnect");
}

TEST(DebugAdapter, RunsPrintAndEndAsTheCommandLineDoes) {
    struct {
        const char *what, *source, *input;
        std::vector<int> breakpoints;
    } const cases[] = {
        {"a session through calls", program, "5", {}},
        {"the same, stopping on the way", program, "5", {3, 10, 15}},
        {"a VM fault", " r0=7\n printdec\n rA=0\n r0=[rA]\n", "", {}},
        {"a VM fault after a breakpoint", " r0=7\n printdec\n rA=0\n r0=[rA]\n", "", {2}},
        {"the input ends while a word is awaited",
         ":l\n getword\n printhex\n bz @l\n bp @l\n",
         "A B C",
         {3}},
        {"stack underflow", " r0=41\n putchar\n ret\n", "", {2}},
        {"stack overflow", ":f\n call @f\n", "", {}},
    };
    for (const auto &k : cases) compare_with_command_line(k.what, k.source, k.input, k.breakpoints);
}

TEST(DebugAdapter, AFaultStopsTheRunWhereItHappened) {
    test_folder dir;
    const std::string source = dir.write("fault.qel", " r0=7\n rA=0\n r0=[rA]\n exit\n");
    dap_client c(dir.path);
    c.start({{"program", source}, {"stopOnEntry", true}});
    c.call("configurationDone");
    EXPECT_EQ(c.event("stopped")["body"]["reason"], "entry");
    c.call("continue", {{"threadId", 1}});
    json stopped = c.event("stopped");
    EXPECT_EQ(stopped["body"]["reason"], "exception");
    EXPECT_NE(stopped["body"]
                  .value("text", "")
                  .find("fault.qel:3: error: VM fault: read at address "
                        "00000000"),
              std::string::npos);
    EXPECT_EQ(frames(c)[0].first, 3);
    EXPECT_EQ(register_value(c, "r0"), "00000007");
    c.call("next", {{"threadId", 1}});
    EXPECT_EQ(c.event("exited")["body"]["exitCode"], 3);
    c.event("terminated");
    // Nothing stands to be looked at any more.
    EXPECT_FALSE(c.call("stackTrace", {{"threadId", 1}})["success"]);
    c.call("disconnect");
    EXPECT_EQ(c.finish(), 0);
}

TEST(DebugAdapter, PauseStopsARunThatNeverEnds) {
    test_folder dir;
    const std::string source = dir.write("loop.qel", ":l\n r0=0\n bz @l\n");
    // The run ends by the stop button (terminate, then disconnect), or by
    // disconnect alone while the program runs.
    for (bool terminate : {true, false}) {
        dap_client c(dir.path);
        c.start({{"program", source}});
        c.call("configurationDone");
        EXPECT_TRUE(c.call("pause", {{"threadId", 1}})["success"]);
        EXPECT_EQ(c.event("stopped")["body"]["reason"], "pause");
        const int line = frames(c)[0].first;
        EXPECT_TRUE(line == 2 || line == 3) << line;
        c.call("continue", {{"threadId", 1}});
        if (terminate) {
            EXPECT_TRUE(c.call("terminate")["success"]);
            c.event("terminated");
        }
        EXPECT_TRUE(c.call("disconnect")["success"]);
        EXPECT_EQ(c.finish(), 0);
    }
}

TEST(DebugAdapter, ABreakpointOnTheFirstLineStopsBeforeItRuns) {
    test_folder dir;
    const std::string source = dir.write("prog.qel", program);
    dap_client c(dir.path);
    c.start({{"program", source}, {"input", dir.write("in.txt", "5")}});
    json set = c.call("setBreakpoints",
                      {{"source", {{"path", source}}}, {"breakpoints", {{{"line", 1}}}}});
    EXPECT_EQ(set["body"]["breakpoints"][0]["line"], 2);
    c.call("configurationDone");
    EXPECT_EQ(c.event("stopped")["body"]["reason"], "breakpoint");
    EXPECT_EQ(frames(c)[0].first, 2);
    EXPECT_EQ(register_value(c, "r0"), "00000000");  // getword has not run
    step(c, "next", 3);
    EXPECT_EQ(register_value(c, "r0"), "00000005");
    c.call("disconnect");
}

// The editor set-up: VS Code's manifest names the adapter, lets .qel files
// take breakpoints, and its first configuration launches as it stands.
TEST(DebugAdapter, TheVSCodeManifestLaunchesTheProgram) {
    std::ifstream in(QEL_SOURCE_DIR "/editors/vscode/package.json");
    const json manifest = json::parse(in, nullptr, false);
    ASSERT_TRUE(manifest.is_object());
    const json &contributes = manifest["contributes"];
    EXPECT_EQ(contributes["breakpoints"][0]["language"], "qel");
    const json &debugger = contributes["debuggers"][0];
    EXPECT_EQ(debugger["type"], "qel");
    EXPECT_EQ(debugger["program"], "./qel-dap");
    json launch = debugger["initialConfigurations"][0];
    EXPECT_EQ(launch["request"], "launch");

    test_folder dir;
    const std::string source = dir.write("prog.qel", program);
    dir.write("qelin.txt", "30\n");  // read first, as qel r reads it
    launch["program"] = source;      // ${file}
    launch["cwd"] = dir.path;        // ${workspaceFolder}
    dap_client c(QEL_SOURCE_DIR);
    EXPECT_TRUE(c.start(launch)["success"]);
    c.call("configurationDone");
    EXPECT_EQ(c.event("exited")["body"]["exitCode"], 0x34);
    EXPECT_EQ(c.output("stdout"), " 50  52 ");
    c.call("disconnect");
}

}  // namespace
