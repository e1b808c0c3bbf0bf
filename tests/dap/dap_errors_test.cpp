// What goes wrong in a session gets a clear error response, and the adapter
// goes on serving: requests before a launch, a missing program, an invalid
// source (its diagnostics as output; it is not run), malformed messages.
#include <gtest/gtest.h>
#include "dap_client.h"
#include "dap_files.h"

namespace {

// The response failed with a message that holds the text.
void expect_error(const json &response, const std::string &text) {
    // A response that never came is a null json, on which value() would throw. The assertion
    // leaves only this helper; the calling test goes on.
    ASSERT_TRUE(response.is_object()) << response.dump();
    // The default of true makes a response without the "success" field fail the check.
    EXPECT_FALSE(response.value("success", true)) << response.dump();
    EXPECT_NE(response.value("message", "").find(text), std::string::npos) << response.dump();
}

TEST(DebugAdapterErrors, RequestsBeforeALaunch) {
    test_folder dir;
    dap_client c(dir.path);
    c.call("initialize");
    for (const char *request : {"stackTrace", "continue", "next", "configurationDone", "scopes"})
        expect_error(c.call(request, {{"threadId", 1}}), "launch");
    expect_error(c.call("setBreakpoints", {{"source", {{"path", "x.qel"}}}, {"lines", {1}}}),
                 "launch");
    expect_error(c.call("frobnicate"), "unknown request 'frobnicate'");
    // Listing the threads is the one request here that must succeed without a program.
    EXPECT_TRUE(c.call("threads")["success"]);
    EXPECT_EQ(c.finish(), 0);
}

// All the launches share one session, so the one that works also shows that a refused launch
// leaves nothing behind that blocks the next.
TEST(DebugAdapterErrors, AProgramThatCannotBeLaunched) {
    test_folder dir;
    dap_client c(dir.path);
    c.call("initialize");
    expect_error(c.call("launch", {{"program", dir.path + "/missing.qel"}}),
                 "cannot open the program '" + dir.path + "/missing.qel': No such file");
    expect_error(c.call("launch", {{"program", dir.path}}), "not a file");
    expect_error(c.call("launch", json::object()), "\"program\"");
    const std::string source = dir.write("ok.qel", " exit\n");
    expect_error(c.call("launch", {{"program", source}, {"input", dir.path + "/none.txt"}}),
                 "cannot open the input");
    // After all that, a launch that works.
    EXPECT_TRUE(c.call("launch", {{"program", source}})["success"]);
    expect_error(c.call("launch", {{"program", source}}), "already launched");
    EXPECT_EQ(c.finish(), 0);
}

TEST(DebugAdapterErrors, AnInvalidSourceIsReportedAndNotRun) {
    test_folder dir;
    const std::string source = dir.write("bad.qel", " r0=1\n mvoe r0\n printdec\n exit\n");
    dap_client c(dir.path);
    c.call("initialize");
    expect_error(c.call("launch", {{"program", source}}), "bad.qel: 1 invalid line");
    // Waiting for this event also stores the output events sent before it, which the checks below
    // read.
    c.event("terminated");
    EXPECT_NE(c.output("stderr").find(source + ":2: error: invalid instruction"), std::string::npos)
        << c.output("stderr");
    EXPECT_EQ(c.output("stdout"), "");  // never run
    expect_error(c.call("continue", {{"threadId", 1}}), "ended");
    EXPECT_EQ(c.finish(), 0);
    // An assembly that ends early says so.
    const std::string full = dir.write("full.qel", "res 7CFC\n ret\n");
    dap_client again(dir.path);
    expect_error(again.start({{"program", full}}), "the assembly of full.qel ended with status 1");
    // output() reads nothing from the pipe, so this text must have arrived before the launch
    // response that start() waited for.
    EXPECT_NE(again.output("console").find("Code overflow"), std::string::npos);
    again.event("terminated");
}

TEST(DebugAdapterErrors, MalformedMessagesGetErrorResponses) {
    test_folder dir;
    dap_client c(dir.path);
    // Each stated length must match its body, as with the 26 bytes of the last one; otherwise the
    // reader would take bytes of the next case. A seq of 0 is the request_seq expected when the
    // message gives none.
    struct {
        const char *what, *bytes, *message;
        int seq;  // of the request, when the message tells it
    } const cases[] = {
        {"not JSON", "Content-Length: 5\r\n\r\nhello", "not JSON", 0},
        {"no Content-Length", "Content-Type: json\r\n\r\n", "without a Content-Length", 0},
        {"a length that is no number", "Content-Length: many\r\n\r\n", "no number", 0},
        {"a length over the limit", "Content-Length: 99999999999\r\n\r\n", "over the limit", 0},
        {"JSON that is no request", "Content-Length: 7\r\n\r\n[1,2,3]", "not a request", 0},
        {"a request without a command",
         "Content-Length: 26\r\n\r\n{\"seq\":3,\"type\":\"request\"}", "not a request", 3},
    };
    // The cases run in one session, so each response also shows that the adapter found its place
    // again after the bad message before it.
    for (const auto &k : cases) {
        c.send_raw(k.bytes);
        expect_error(c.response(k.seq), k.message);
    }
    expect_error(c.call("launch", {{"program", 42}}), "\"program\"");
    // The adapter still serves, and a message cut short by the end of the
    // input ends it.
    EXPECT_TRUE(c.call("initialize")["success"]);
    // The header promises 100 bytes and 7 follow. finish() then closes the pipe, so the adapter
    // meets the end of its input inside a message and must still exit with 0.
    c.send_raw("Content-Length: 100\r\n\r\n{\"seq\":");
    EXPECT_EQ(c.finish(), 0);
}

TEST(DebugAdapterErrors, RequestsThatNameNothingThere) {
    test_folder dir;
    const std::string source = dir.write("p.qel", " r0=1\n exit\n");
    dap_client c(dir.path);
    // Stopping on entry holds the program at its start, so the requests after "stopped" have
    // registers and memory to look at.
    c.start({{"program", source}, {"stopOnEntry", true}});
    json other = c.call("setBreakpoints", {{"source", {{"path", dir.path + "/other.qel"}}},
                                           {"breakpoints", {{{"line", 1}}}}});
    EXPECT_FALSE(other["body"]["breakpoints"][0]["verified"]);
    json past = c.call("setBreakpoints",
                       {{"source", {{"path", source}}}, {"breakpoints", {{{"line", 9}}}}});
    EXPECT_FALSE(past["body"]["breakpoints"][0]["verified"]);
    json by_name = c.call("setFunctionBreakpoints", {{"breakpoints", {{{"name", "inc"}}}}});
    EXPECT_FALSE(by_name["body"]["breakpoints"][0]["verified"]);
    EXPECT_TRUE(c.call("setExceptionBreakpoints", {{"filters", json::array()}})["success"]);
    c.call("configurationDone");
    c.event("stopped");
    expect_error(c.call("evaluate", {{"expression", "r0 + 1"}}), "cannot evaluate");
    // The expression is a JSON number where a string is expected, which must give an error
    // response and not end the adapter.
    expect_error(c.call("evaluate", {{"expression", 7}}), "bad arguments");
    expect_error(c.call("evaluate", {{"expression", "0"}}), "outside VM memory");
    expect_error(c.call("variables", {{"variablesReference", 99}}), "no variables");
    expect_error(c.call("setVariable", {{"variablesReference", 1}, {"name", "r0"}, {"value", "x"}}),
                 "no hexadecimal number");
    // Of the 8 bytes asked for, only those at 119FFE and 119FFF can be read, as VM memory ends
    // below 11A000; the other 6 are counted as unreadable.
    json mem = c.call("readMemory", {{"memoryReference", "0x119FFE"}, {"count", 8}});
    EXPECT_EQ(mem["body"]["unreadableBytes"], 6);
    c.call("disconnect");
    EXPECT_EQ(c.finish(), 0);
}

TEST(DebugAdapterErrors, OutputThatIsNoTextStillGoesOut) {
    test_folder dir;
    // Numbers in the source are hexadecimal: 41 is the letter A, and FF is a byte that cannot
    // stand alone in a JSON string.
    const std::string source =
        dir.write("bytes.qel", " r0=FF\n putchar\n r0=41\n putchar\n exit\n");
    dap_client c(dir.path);
    c.start({{"program", source}});
    c.call("configurationDone");
    c.event("exited");
    // The literal is split because a hex escape takes every hex digit that follows: joined, BD and
    // A would be read as one escape, BDA.
    EXPECT_EQ(c.output("stdout"), "\xEF\xBF\xBD"
                                  "A");  // the byte FF is no UTF-8: U+FFFD
    EXPECT_EQ(c.finish(), 0);
}

}  // namespace
