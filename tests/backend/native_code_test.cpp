// The x86 text of the sample and of the Forth kernel as real assemblers take
// it: every GNU stream is accepted by GNU as without a message, and, line by
// line, the machine code of the streams agrees wherever they encode the same
// instructions — the bytes stream with what nasm makes of the TASM text, and
// the three GNU streams with each other.
//
// Where they cannot agree, and why:
// - A load of a label's address ("r0=@x"): the TASM text and the bytes
//   stream move the label's offset into the register, the intel and AT&T
//   streams write an lea of it; and the offsets differ, since the GNU
//   streams leave out what only the TASM text holds (runtime calls, stack
//   and code-generation sequences, data directives, dictionary headers) and
//   their programs start differently. Such lines agree as instructions with
//   their numbers left out.
// - Jumps and calls to labels: the same instructions, but the distances
//   differ for the same reason, and each assembler picks the jump's size.
//   They too agree with their numbers left out.
// - The host services "getchar" and "putchar" call C routines in the GNU
//   streams and DOS in the TASM text: only the GNU streams agree there.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <iterator>
#include "native_code.h"

namespace {

const char *const stream_names[] = {"nasm", "intel", "AT&T", "bytes"};

// What the bytes stream wrote for a line says how far the streams agree.
// Labels and the layout directives ("align", "res") hold no instruction: the
// padding of an alignment depends on where the stream stands.
enum class agreement { none, exact, shape };

agreement expected_agreement(const std::string &bytes_text) {
    bool fixed = false, mnemonic = false, label_offset = false;
    size_t start = 0;
    while (start < bytes_text.size()) {
        size_t end = bytes_text.find('\n', start);
        std::string l = bytes_text.substr(start, end - start);
        start = end + 1;
        if (l.empty() || l.back() == ':' || l.compare(0, 7, " .align") == 0 ||
            l.compare(0, 7, " .space") == 0)
            continue;
        if (l.compare(0, 7, " .word ") == 0)
            label_offset = true;
        else if (l.compare(0, 7, " .byte ") == 0)
            fixed = true;
        else
            mnemonic = true;
    }
    if (label_offset || mnemonic) return agreement::shape;
    return fixed ? agreement::exact : agreement::none;
}

// The instructions with every number left out.
std::vector<std::string> shape(const std::vector<std::string> &code) {
    std::vector<std::string> out;
    for (const std::string &insn : code) {
        std::string s;
        for (size_t i = 0; i < insn.size(); i++) {
            if (insn.compare(i, 2, "0x") == 0 ||
                (std::isxdigit((unsigned char)insn[i]) &&
                 (i == 0 || !std::isalnum((unsigned char)insn[i - 1])) &&
                 std::isdigit((unsigned char)insn[i]))) {
                while (i < insn.size() && (std::isxdigit((unsigned char)insn[i]) || insn[i] == 'x'))
                    i++;
                s += 'N';
                i--;
            } else if (insn[i] != '+' && insn[i] != '-') {
                s += insn[i];
            }
        }
        out.push_back(s);
    }
    return out;
}

std::string show(const std::vector<std::string> &code) {
    std::string s;
    for (const std::string &i : code) s += "    " + i + "\n";
    return s;
}

class NativeCode : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qel-native-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        streams = assemble_by_lines(GetParam());
    }
    void TearDown() override {
        std::string ignored;
        run_command("rm -rf " + dir, ignored);
    }
    // The machine code of every stream, by line: code[0] from nasm.
    void assemble_all() {
        std::string error;
        const size_t n = streams.lines.size();
        ASSERT_TRUE(nasm_code(marked_text(streams, tasm_stream), n, dir, code[0], error)) << error;
        for (int k = intel_stream; k <= bytes_stream; k++)
            ASSERT_TRUE(gnu_code(marked_text(streams, k), n, dir, code[k], error))
                << stream_names[k] << ":\n"
                << error;
    }
    // Where streams a and b disagree on line i.
    std::string disagreement(size_t i, int a, int b, agreement how) {
        const std::vector<std::string> &ca = code[a][i], &cb = code[b][i];
        if (how == agreement::exact ? ca == cb : shape(ca) == shape(cb)) return "";
        return "line " + std::to_string(i + 1) + ": " + streams.lines[i] + "  " + stream_names[a] +
               ":\n" + show(ca) + "  " + stream_names[b] + ":\n" + show(cb);
    }
    bool wrote(int k, size_t i) const { return !streams.text[k == 0 ? tasm_stream : k][i].empty(); }

    std::string dir;
    line_streams streams;
    line_code code[4];
};

TEST_P(NativeCode, GnuAsAcceptsEveryGnuStream) {
    std::string error;
    line_code ignored;
    for (int k = intel_stream; k <= bytes_stream; k++)
        EXPECT_TRUE(gnu_code(marked_text(streams, k), streams.lines.size(), dir, ignored, error))
            << stream_names[k] << ":\n"
            << error;
}

TEST_P(NativeCode, StreamsAgreeLineByLine) {
    assemble_all();
    std::string diffs;
    size_t compared = 0;
    for (size_t i = 0; i < streams.lines.size(); i++) {
        const std::string &bytes = streams.text[bytes_stream][i];
        const agreement how = expected_agreement(bytes);
        if (how == agreement::none) continue;
        const bool label_load = bytes.find(" .word ") != std::string::npos;
        const bool host_service =
            how == agreement::shape && streams.lines[i].find('@') == std::string::npos;
        if (wrote(0, i) && !host_service) diffs += disagreement(i, 0, bytes_stream, how);
        for (int k = intel_stream; k <= att_stream; k++)
            if (wrote(k, i))
                diffs += disagreement(i, k, label_load ? intel_stream : bytes_stream, how);
        compared++;
    }
    EXPECT_EQ(diffs, "");
    EXPECT_GT(compared, 0u);
}

const char *const program_names[] = {"sample", "kernel", "forms"};
INSTANTIATE_TEST_SUITE_P(Programs, NativeCode,
                         ::testing::Values(SAMPLE_SOURCE, KERNEL_SOURCE, FORMS_SOURCE),
                         [](const ::testing::TestParamInfo<const char *> &p) {
                             return std::string(program_names[p.index]);
                         });

// What the TASM text of forms that only it writes must do, as nasm encodes
// it: a few rows written from the effect of each instruction in generated
// code (2-byte stack cells at bx, a byte step of di, DOS calls).
TEST(TasmText, FormsDoWhatTheyMustInGeneratedCode) {
    struct row {
        const char *line;
        std::vector<std::string> code;
    } rows[] = {
        {"[--rB]=r0", {"sub $0x2,%bx", "mov %ax,(%bx)"}},
        {"r1=[rB++]", {"mov (%bx),%dx", "add $0x2,%bx"}},
        {"[rC++]=r0", {"mov %ax,(%di)", "inc %di"}},
        {"asr r0", {"sar %ax"}},
        {"r0=byte[rA]", {"mov (%si),%al", "mov $0x0,%ah"}},
        // Not zero: over the indirect jump to the end of the line.
        {"bz rA", {"cmp $0x0,%ax", "jne +7", "jmp *%si"}},
        // mov dx,imm16 laid at di: opcode, then al and ah; cx kept.
        {"code r1={r0}",
         {"push %cx", "mov $0xba,%cl", "mov %cl,(%di)", "inc %di", "mov %al,(%di)", "inc %di",
          "mov %ah,(%di)", "inc %di", "pop %cx"}},
        // cl = target - (si + 5) into the displacement byte of the branch at si.
        {"setbradr", {"mov %ax,%cx", "sub %si,%cx", "sub $0x5,%cx", "mov %cl,0x4(%si)"}},
        {"getchar", {"mov $0x1,%ah", "int $0x21", "mov $0x0,%ah"}},
        {"putchar", {"mov %ax,%dx", "mov $0x2,%ah", "int $0x21"}},
        {"intbios 21", {"int $0x21"}},
        {"endf", {"ret"}},
        {"exit", {"mov $0x4c00,%ax", "int $0x21"}},
    };
    char tmpl[] = "/tmp/qel-tasm-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, source = dir + "/rows.qel";
    std::string text;
    for (const row &r : rows) text += std::string(r.line) + "\n";
    FILE *f = std::fopen(source.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    line_streams s = assemble_by_lines(source);
    line_code code;
    std::string error;
    ASSERT_TRUE(nasm_code(marked_text(s, tasm_stream), s.lines.size(), dir, code, error)) << error;
    for (size_t i = 0; i < std::size(rows); i++) EXPECT_EQ(code[i], rows[i].code) << rows[i].line;
    run_command("rm -rf " + dir, error);
}

}  // namespace
