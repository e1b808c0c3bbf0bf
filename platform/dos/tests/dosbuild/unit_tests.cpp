// dosbuild's pieces on their own: TASM numbers, value ranges, qel's verbatim
// string lines, the MZ header fields, and the entry points called in process.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "command.h"
#include "lexer.h"
#include "link.h"
#include "module.h"
#include "mz.h"
#include "small_list.h"
#include "statement.h"
#include "value.h"
#include "word_key.h"

namespace dosbuild {
namespace {

TEST(Lexer, NumbersFollowTasmSuffixes) {
    struct Row {
        const char *text;
        uint32_t value;
    } rows[] = {{"0B8h", 0xB8},
                {"89h", 0x89},
                {"101b", 5},
                {"17o", 15},
                {"17q", 15},
                {"12d", 12},
                {"12", 12},
                {"07000h", 0x7000},
                {"0FFFFFFFFh", 0xFFFFFFFFu},
                // Leading zeros do not count towards a value's digits.
                {"000000000000FFFFFFFFh", 0xFFFFFFFFu},
                {"4294967295", 0xFFFFFFFFu},
                {"0000000000000000000012", 12},
                {"37777777777o", 0xFFFFFFFFu},
                {"11111111111111111111111111111111b", 0xFFFFFFFFu}};
    for (const Row &r : rows) {
        std::vector<Token> toks;
        TokenTexts texts;
        std::string error;
        ASSERT_TRUE(tokenize(r.text, toks, texts, error)) << r.text << ": " << error;
        ASSERT_EQ(toks.size(), 1u);
        EXPECT_EQ(toks[0].value, r.value) << r.text;
    }
    for (const char *bad : {"0ZZh", "100000000h", "12x", "102b", "4294967296", "99999999999",
                            "40000000000o", "100000000000000000000000000000000b", "0FFFFFFFGh"}) {
        std::vector<Token> toks;
        TokenTexts texts;
        std::string error;
        EXPECT_FALSE(tokenize(bad, toks, texts, error)) << bad;
    }
}

// Tokens point into the line, but a string whose doubled quote stands for
// one holds its contents in the texts, which outlive the line.
TEST(Lexer, CommentsEndTheLineOutsideStrings) {
    std::vector<Token> toks;
    TokenTexts texts;
    std::string error;
    auto line = std::make_unique<std::string>(" db ';', 'it''s', 'a''''b''' ; a comment");
    ASSERT_TRUE(tokenize(*line, toks, texts, error)) << error;
    ASSERT_EQ(toks.size(), 6u);
    EXPECT_EQ(toks[1].text, ";");
    EXPECT_EQ(toks[1].text.data(), line->data() + 5);
    line.reset();
    EXPECT_EQ(toks[3].text, "it's");
    EXPECT_EQ(toks[5].text, "a''b'");
}

// Words read from a text are keyed and lowered eight bytes at once; the
// keys must be those the constant words in the switches have, whatever the
// bytes beside the capitals.
TEST(Lexer, WordsReadGiveTheKeysOfTheirConstantForms) {
    struct Row {
        std::string written;
        uint64_t lowered;
    } rows[] = {{"mov", word_key("mov")},
                {"MoV", word_key("mov")},
                {".DATA?", word_key(".data?")},
                {"REPNZ", word_key("repnz")},
                {"@AZ[`az{", 0},
                {"@AZ[`a", word_key("@az[`a")},
                {"OFFSETS", word_key("offsets")},
                {"\xC1\xDA", word_key("\xC1\xDA")},
                {"", 0}};
    for (const Row &r : rows) {
        EXPECT_EQ(lowered_key(r.written), r.lowered) << r.written;
        EXPECT_EQ(word_key(lower(r.written)), r.lowered) << r.written;
    }
    constexpr uint64_t kMov = word_key("mov");
    const std::string mov = "mov";
    EXPECT_EQ(word_key(mov), kMov);
    // Lowering a text of any length changes the capitals A-Z alone.
    std::string every_byte;
    for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
    const std::string lowered = lower(every_byte);
    for (size_t i = 0; i < every_byte.size(); ++i) {
        const char c = every_byte[i];
        EXPECT_EQ(lowered[i], c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) << i;
    }
}

TEST(Value, DecimalsAreWrittenAsToStringWritesThem) {
    for (uint32_t value : {0u, 7u, 10u, 99u, 100u, 65535u, 1000000000u, 4294967295u}) {
        std::string text = "at ";
        append_decimal(text, value);
        EXPECT_EQ(text, "at " + std::to_string(value));
    }
}

TEST(Value, BytesAndWordsTakeUnsignedOrSignExtendedValues) {
    EXPECT_TRUE(fits(0xFF, 1));
    EXPECT_TRUE(fits(0xFFFFFF80u, 1));
    EXPECT_FALSE(fits(0x100, 1));
    EXPECT_FALSE(fits(0xFFFFFF7Fu, 1));
    EXPECT_TRUE(fits(0xFFFF, 2));
    EXPECT_TRUE(fits(0xFFFFFFFFu, 2));
    EXPECT_TRUE(fits(0xFFFF8000u, 2));
    EXPECT_FALSE(fits(0x10000, 2));
    EXPECT_FALSE(fits(0x12345678, 2));
}

TEST(Statement, QelStringLinesAreTakenAsWritten) {
    Statement st;
    std::string error;
    ASSERT_TRUE(parse_statement("n49: db '''", 1, st, error)) << error;
    EXPECT_EQ(st.label, "n49");
    EXPECT_EQ(std::string(st.bytes.begin(), st.bytes.end()), "'");
    ASSERT_TRUE(parse_statement(" db \"say \"hi\"; 50%\",0", 2, st, error)) << error;
    EXPECT_EQ(std::string(st.bytes.begin(), st.bytes.end()), std::string("say \"hi\"; 50%\0", 14));
    // Other string lines follow TASM: a doubled quote is one quote.
    ASSERT_TRUE(parse_statement("msg db 'it''s',0", 3, st, error)) << error;
    EXPECT_FALSE(st.verbatim);
    EXPECT_EQ(st.label, "msg");
    ASSERT_EQ(st.args.size(), 2u);
    EXPECT_EQ(st.args[0][0].text, "it's");
}

TEST(Statement, LabelsProcsAndPrefixes) {
    Statement st;
    std::string error;
    ASSERT_TRUE(parse_statement("loop: rep movsb", 1, st, error)) << error;
    EXPECT_EQ(st.label, "loop");
    EXPECT_EQ(st.prefix, "rep");
    EXPECT_EQ(st.op, "movsb");
    ASSERT_TRUE(parse_statement("main endp", 2, st, error)) << error;
    EXPECT_EQ(st.op, "endp");
    EXPECT_EQ(st.endp_name, "main");
    ASSERT_TRUE(parse_statement(" mov[di],ah", 3, st, error)) << error;
    EXPECT_EQ(st.op, "mov");
    EXPECT_EQ(st.args.size(), 2u);
}

// Past the few operands a statement holds in place, the rest go to a list
// of their own; every operand keeps its tokens either way.
TEST(Statement, ManyOperandsKeepTheirTokens) {
    Statement st;
    std::string error;
    ASSERT_TRUE(parse_statement("x db 1,2,3,4,5,6,'ab',[si+7]", 1, st, error)) << error;
    ASSERT_EQ(st.args.size(), 8u);
    for (uint32_t i = 0; i < 6; ++i) {
        ASSERT_EQ(st.args[i].size(), 1u);
        EXPECT_EQ(st.args[i][0].value, i + 1);
    }
    EXPECT_EQ(st.args[6][0].text, "ab");
    ASSERT_EQ(st.args[7].size(), 5u);
    EXPECT_EQ(st.args[7][3].value, 7u);
    // The next line starts afresh.
    ASSERT_TRUE(parse_statement(" ret", 2, st, error)) << error;
    EXPECT_TRUE(st.args.empty());
    EXPECT_EQ(st.label, "");
}

// A statement parsed on its own keeps its tokens and its line's text in a
// store of its own, which its copies share: the next line parsed into the
// first statement leaves the copies as they were.
TEST(Statement, CopiesKeepTokensOfTheirOwn) {
    Statement st;
    std::string error;
    ASSERT_TRUE(parse_statement("x db 1,'ab',[si+7]", 1, st, error)) << error;
    const Statement copy = st;
    Statement assigned;
    assigned = st;
    ASSERT_TRUE(parse_statement(" mov cx,'cd'", 2, st, error)) << error;
    for (const Statement *kept : {&copy, static_cast<const Statement *>(&assigned)}) {
        ASSERT_EQ(kept->args.size(), 3u);
        EXPECT_EQ(kept->args[1][0].text, "ab");
        ASSERT_EQ(kept->args[2].size(), 5u);
        EXPECT_EQ(kept->args[2][3].value, 7u);
    }
}

// An item added is as made, whether its place held an item before the list
// was cleared or not, in place and past it.
TEST(SmallList, ItemsAddedAreAsMade) {
    struct Item {
        int value = 7;
        std::string name;
    };
    SmallList<Item, 2> list;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            Item &item = list.add();
            EXPECT_EQ(item.value, 7) << round << i;
            EXPECT_EQ(item.name, "") << round << i;
            item = {i, "used"};
        }
        EXPECT_EQ(list.size(), 3u);
        EXPECT_EQ(list[2].value, 2);
        list.clear();
    }
}

TEST(Value, HexIsCapitalsAfter0x) {
    EXPECT_EQ(hex(0), "0x0");
    EXPECT_EQ(hex(0x7000), "0x7000");
    EXPECT_EQ(hex(0xABCDEF12u), "0xABCDEF12");
    EXPECT_EQ(hex(0xFFFFFFFFu), "0xFFFFFFFF");
}

TEST(Mz, HeaderCoversTheStackAndTheUninitialisedData) {
    ExeLayout layout;
    layout.image.assign(1000, 0x90);
    layout.entry = 0;
    layout.stack_top = 0x7000;
    layout.memory_end = 0x77D0;
    std::vector<uint8_t> exe = make_exe(layout);
    auto word = [&](size_t at) { return exe[at] | (exe[at + 1] << 8); };
    ASSERT_EQ(exe.size(), 512u + 1000u);
    EXPECT_EQ(word(0), 0x5A4D);
    EXPECT_EQ(word(2), (512 + 1000) % 512);
    EXPECT_EQ(word(4), 3);
    EXPECT_EQ(word(6), 0);            // no relocations
    EXPECT_EQ(word(8), 32);           // a 512-byte header
    EXPECT_EQ(word(10), 0x77D - 63);  // up to 77D0h, beyond the image's 63 paragraphs
    EXPECT_EQ(word(14), 0);           // SS
    EXPECT_EQ(word(16), 0x7000);      // SP
    EXPECT_EQ(word(20), 0);           // IP
    EXPECT_EQ(word(22), 0);           // CS
    EXPECT_EQ(exe[512], 0x90);
}

// The command line returns its status to its caller, run after run.
TEST(Command, ReturnsItsStatusInProcess) {
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    ASSERT_TRUE(out && err);
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(run_command({"--help"}, out, err), 0);
        EXPECT_EQ(run_command({"--bogus"}, out, err), 2);
        EXPECT_EQ(run_command({"-o", "x.exe"}, out, err), 2);
        EXPECT_EQ(run_command({"-o", "x.exe", "no-such-file.asm"}, out, err), 1);
    }
    EXPECT_GT(std::ftell(out), 0);
    std::fclose(out);
    std::fclose(err);
}

// Translation from texts is the same every time: nothing of one run stays
// for the next, and a refused text leaves nothing behind for a good one.
TEST(Link, TranslatesTextsAgainAndAgain) {
    const Source good{"p.asm",
                      ".model tiny\n.stack 07000h\n.code\nstart:\n mov ax,1\n ret\nend start\n"};
    const Source bad{"q.asm", ".model tiny\n.stack 07000h\n.code\nstart:\n jmp gone\nend start\n"};
    std::string first;
    for (int run = 0; run < 3; ++run) {
        LinkOutput out;
        Diagnostics diag;
        ASSERT_TRUE(translate_sources({good}, out, diag));
        if (run == 0) first = out.nasm_text;
        EXPECT_EQ(out.nasm_text, first);
        EXPECT_EQ(out.layout.stack_top, 0x7000);
        LinkOutput refused;
        Diagnostics errors;
        EXPECT_FALSE(translate_sources({bad}, refused, errors));
        ASSERT_EQ(errors.all().size(), 1u);
        EXPECT_EQ(format(errors.all()[0]), "q.asm:5: undefined symbol 'gone'");
    }
}

// Files loaded once and linked from there translate as their texts do, in
// any number of links, after the loaded files have moved; a file whose
// operands' tokens take several of the blocks that hold them keeps them all.
TEST(Link, LoadedFilesLinkAsTheirTexts) {
    std::string prog = ".model tiny\nextrn _lib:near, gone:near\n.stack 07000h\n.code\nstart:\n";
    for (int i = 0; i < 600; ++i)
        prog += " mov ax,[bx+si+" + std::to_string(i) + "]\n";  // 9 tokens each
    const std::vector<Source> good{
        {"p.asm", prog + " call _lib\n ret\nend start\n"},
        {"lib.asm", ".model tiny\npublic _lib\n.code\n_lib:\n ret\nend\n"}};
    const std::vector<Source> bad{{"p.asm", prog + " call gone\n ret\nend start\n"}, good[1]};
    for (const std::vector<Source> *sources : {&good, &bad}) {
        LinkOutput expected;
        Diagnostics expected_diag;
        const bool ok = translate_sources(*sources, expected, expected_diag);
        EXPECT_EQ(ok, sources == &good);
        std::vector<Module> loaded;
        for (size_t i = 0; i < sources->size(); ++i) {
            Module m;
            Diagnostics diag;
            load_module((*sources)[i].path, (*sources)[i].text, static_cast<int>(i + 1), m, diag);
            ASSERT_FALSE(diag.any());
            loaded.push_back(std::move(m));
        }
        const std::vector<const Module *> modules{&loaded[0], &loaded[1]};
        for (int run = 0; run < 2; ++run) {
            LinkOutput out;
            Diagnostics diag;
            EXPECT_EQ(translate_modules(modules, out, diag), ok);
            EXPECT_EQ(out.nasm_text, expected.nasm_text);
            ASSERT_EQ(diag.all().size(), expected_diag.all().size());
            for (size_t i = 0; i < diag.all().size(); ++i)
                EXPECT_EQ(format(diag.all()[i]), format(expected_diag.all()[i]));
        }
    }
}

// Mnemonics and directives are found whatever their case and length; an
// instruction with more operands than it takes is refused after they parse.
TEST(Link, FindsWordsAndCountsOperands) {
    const std::string head = ".MODEL tiny\n.Stack 07000h\n.CODE\nstart:\n";
    struct Row {
        const char *body;
        const char *message;  // empty when the text translates
    } rows[] = {
        {" MOV ax,1\n LoopNZ start\n REPNE scasb\n ret\n", ""},
        {" mov ax,bx,cx\n", "t.asm:5: mov takes two operands"},
        {" mov ax,bx,cx,dx,si,di\n", "t.asm:5: mov takes two operands"},
        {" loopnzz start\n", "t.asm:5: unknown instruction or directive 'loopnzz'"},
        {" mov ax,[dx],cx\n", "t.asm:5: 'dx' cannot address memory (only bx, bp, si, di)"},
    };
    for (const Row &r : rows) {
        LinkOutput out;
        Diagnostics diag;
        const bool ok = translate_sources({{"t.asm", head + r.body + "end start\n"}}, out, diag);
        EXPECT_EQ(ok, r.message[0] == '\0') << r.body;
        if (!ok) {
            ASSERT_EQ(diag.all().size(), 1u) << r.body;
            EXPECT_EQ(format(diag.all()[0]), r.message);
        }
    }
}

}  // namespace
}  // namespace dosbuild
