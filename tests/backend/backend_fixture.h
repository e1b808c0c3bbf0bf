// A fresh machine and a scratch folder for each test of the x86 back end, and
// helpers that run the compile driver with any of its four text streams open.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/qel.h"
#include "backend/target.h"
#include "core/vmmem.h"
#include "vm_fixture.h"

// The text written to each of the four streams by one pass.
struct stream_files {
    std::string tasm, intel, att, bytes;
};

// Which streams a pass opens.
struct open_streams {
    bool tasm, intel, att, bytes;
};
constexpr open_streams all_streams = {true, true, true, true};
constexpr open_streams no_streams = {false, false, false, false};
constexpr open_streams tasm_only = {true, false, false, false};

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The machine, the label table, the streams and the back end's counters
    // as at program start.
    void reset_state();

    // Writes the lines (each with a line end) as the source file.
    void write_source(const std::vector<std::string> &lines);

    // One pass of compile_file over the source with the given streams open;
    // the streams' files are read into files.
    codeptr pass(open_streams open);

    // Two passes as qel runs them: the first without streams, the second
    // with the given ones.
    codeptr two_passes(open_streams open);

    std::string path(const char *name) const { return dir + "/" + name; }

    std::string dir;
    stream_files files;
};

// The opening texts that compile_file writes to each stream.
extern const char *const tasm_prologue_text;
extern const char *const intel_prologue_text;
extern const char *const att_prologue_text;
extern const char *const bytes_prologue_text;

// The streams' texts between their opening and closing texts; the test fails
// when the file of an open stream does not start with its opening text or end
// with its closing text. Closed streams give "".
stream_files bodies(const stream_files &f, open_streams open = all_streams);

// The TASM text of a runtime call of routine _name.
std::string call_sequence(const std::string &name);

std::string read_file(const std::string &path);
