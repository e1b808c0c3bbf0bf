// The assembly driver: its passes, labels, logs and traces, and its limits.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "support.h"

using namespace asmdos;

namespace {

// Each trace message of the assembler opens with these four host fields, which are zero until a
// test sets them. The label list, the "<k=...>" note and the continuation lines of the log header
// come without it.
const std::string prefix = "lastword=0 freespace=0 out.f=0 out.p=0 ";

class driver : public asmdosmemorytest {
protected:
    instr *base() const { return memory.words(); }
    std::string where(uint32_t offset) const { return hex(memory.base + offset); }
    // The result is the size of the assembled text, not an address. A failed asmem returns 0,
    // which would come out here as minus the base, so the test of a failing text calls asmem
    // itself.
    int run(const std::string &text) {
        return a.asmem(base(), text.c_str()) - static_cast<int>(memory.base);
    }
    // Tracing is on for this one run only: the stream is read back and the pointer cleared, so
    // that later calls on the same assembler do not trace into it.
    std::string traced(const std::string &text, int *size = nullptr) {
        a.ftrace = std::tmpfile();
        int end = run(text);
        if (size) *size = end;
        std::string result = streamtext(a.ftrace);
        a.ftrace = nullptr;
        return result;
    }
    // The buffer must hold maxline characters, since substlabels may write maxline - 1 of them and
    // the NUL.
    std::string substituted(const char *line) {
        char line1[maxline];
        a.substlabels(line, line1);
        return line1;
    }
    // Puts an entry straight into the table, as if a first pass had found it. The table's limit is
    // not checked here, so a test must stay below max_arm_labels; an overlong name is cut by
    // snprintf.
    void define(const char *name, uint32_t address) {
        std::snprintf(a.labels[a.nl].name, sizeof a.labels[a.nl].name, "%s", name);
        a.labels[a.nl++].adr = address;
    }
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// Pins the whole trace of a two-line text, message by message. The first pass enters a and b and
// counts bytes; the second substitutes the labels and stores the words. A change in the wording or
// order of a trace message breaks this test.
TEST_F(driver, asmemtrace) {
    int size = 0;
    std::string trace = traced("a,b: R1=R2\n\"hi\"", &size);
    std::string p = prefix;
    std::string at0 = where(0), at4 = where(4), at8 = where(8);
    std::string expected;
    expected +=
        p + "asmem\n" + p + "Debut\nNom executable: <ProgramName>\nexenamea=<ProgramName>\n";
    expected += p + "avant boucle\n";
    expected += p + "debut boucle\n";
    expected += p + "ptr=* line=<a,b: R1=R2\n>\n";
    expected += p + "test ligne\n" + p + "ligne a traiter\n" + p + "fin traitement ligne\n" + p +
                "fin boucle\n";
    expected += p + "debut boucle\n";
    expected += p + "ptr=* line=<\"hi\">\n";
    // k is the length of the string: two characters and the NUL are padded to one word, which
    // moves the location from 4 to 8.
    expected += p + "test ligne\n" + p + "ligne a traiter\n" + "<k=2>" + p +
                "fin traitement ligne\n" + p + "fin\n";
    expected += p + "apres boucle\n" + "a=" + at0 + "\nb=" + at0 + "\n" + p + "2eme passe\n";
    expected += p + "avant boucle\n";
    expected +=
        p + "debut boucle\n" + p + "line=<a,b: R1=R2\n>\n" + p + "traitement\n" + p + "test\n";
    // The second pass drops the line end before substituting, while the "line=" trace above still
    // shows it.
    expected += p + "substlabels\n" + p + "substlabels <a,b: R1=R2> nl=2\n";
    // The names in front of the ":" are replaced as well. That does no harm, because the statement
    // is what follows the last ":".
    expected +=
        p + "adr=" + at0 + " line1=<" + at0 + "," + at0 + ": R1=R2>\n" + p + "adr=" + at4 + "\n";
    expected += p + "fin boucle\n";
    expected += p + "debut boucle\n" + p + "line=<\"hi\">\n" + p + "traitement\n" + p + "test\n";
    expected += p + "substlabels\n" + p + "substlabels <\"hi\"> nl=2\n";
    expected += p + "adr=" + at4 + " line1=<\"hi\">\n" + p + "adr=" + at8 + "\n";
    expected += p + "fin\n" + p + "apres boucle\n" + p + "end asmem adr=" + at8 + "\n";
    EXPECT_EQ(size, 8);
    EXPECT_EQ(memory.word(0), 0xE1A01002u);
    EXPECT_EQ(std::memcmp(memory.words() + 1, "hi\0\0", 4), 0);
    // The positions are addresses in the text; asmemtracepositions checks them.
    auto maskpositions = [](std::string s) {
        // The replacement still contains "ptr=", so the search has to go on from at + 1; starting
        // again at the same place would never end.
        for (size_t at = s.find("ptr="); at != std::string::npos; at = s.find("ptr=", at + 1)) {
            size_t end = s.find(' ', at);
            s.replace(at, end - at, "ptr=*");
        }
        return s;
    };
    EXPECT_EQ(maskpositions(trace), expected);
}

// Only the first pass traces positions, and it does so after reading a line. "R1=R2\n" is 6
// characters, so the first position is start + 6, and the 5 of "R3=R4" lead to start + 11, the
// closing NUL.
TEST_F(driver, asmemtracepositions) {
    static const char text[] = "R1=R2\nR3=R4";
    a.ftrace = std::tmpfile();
    a.asmem(base(), text);
    std::string trace = streamtext(a.ftrace);
    a.ftrace = nullptr;
    std::string positions;
    for (size_t at = trace.find("ptr="); at != std::string::npos; at = trace.find("ptr=", at + 1))
        positions += trace.substr(at, trace.find(' ', at) - at) + ";";
    // The trace shows the low 32 bits of a host address, hence the casts below on a 64-bit host.
    uintptr_t start = reinterpret_cast<uintptr_t>(text);
    EXPECT_EQ(positions, "ptr=" + hex(static_cast<uint32_t>(start + 6)) +
                             ";ptr=" + hex(static_cast<uint32_t>(start + 11)) + ";");
}

// Each pass enters its loop once even for an empty text, then finds no line to handle. The count
// of "fin\n" does not take in "fin boucle" or "fin traitement ligne", as the line end is part of
// the pattern.
TEST_F(driver, asmememptytext) {
    int size = -1;
    std::string trace = traced("", &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(count(trace, "debut boucle\n"), 2u);
    EXPECT_EQ(count(trace, "fin\n"), 2u);
    EXPECT_EQ(count(trace, "ligne a traiter"), 0u);
    EXPECT_EQ(count(trace, "end asmem adr=" + where(0) + "\n"), 1u);
}

// The pointers are made-up numbers that are only printed. The substlabels call is there because it
// writes a single trace message.
TEST_F(driver, traceprefixshowsthehost) {
    a.globals.lastword = reinterpret_cast<header *>(0x1234);
    a.globals.freespace.i = 0x10;
    a.out.f = reinterpret_cast<int (*)()>(0x20);
    a.out.p.i = 0x30;
    a.ftrace = std::tmpfile();
    char line1[maxline];
    a.substlabels("x", line1);
    EXPECT_EQ(streamtext(a.ftrace),
              "lastword=1234 freespace=10 out.f=20 out.p=30 substlabels <x> nl=0\n");
    a.ftrace = nullptr;
}

// Five statements of one word give 20 bytes. The third, at 8, jumps to "loop " at 4: 4 - (8 + 8)
// is -12 bytes or -3 words, the FFFFFD in its low 24 bits.
TEST_F(driver, labels) {
    EXPECT_EQ(run("a,b: R1=R2\nloop : R2=R3\nGOTO loop \nGOTO loop\nR1=R2 % note: R4=R5\n"), 20);
    ASSERT_EQ(a.nl, 4);
    EXPECT_STREQ(a.labels[0].name, "a");
    EXPECT_STREQ(a.labels[1].name, "b");
    EXPECT_EQ(a.labels[0].adr, memory.base);
    EXPECT_EQ(a.labels[1].adr, memory.base);
    EXPECT_STREQ(a.labels[2].name, "loop ");  // the blank belongs to the name
    EXPECT_EQ(a.labels[2].adr, memory.base + 4);
    // The label list is whatever stands before the ":", split at commas, so a ":" inside a comment
    // turns the statement and the "%" into a name.
    EXPECT_STREQ(a.labels[3].name, "R1=R2 % note");
    EXPECT_EQ(memory.word(0), 0xE1A01002u);
    EXPECT_EQ(memory.word(2), 0xEAFFFFFDu);  // "loop " matched with its blank
    EXPECT_EQ(memory.word(3), 0xEBADC0DEu);  // "loop" without it is no label
    EXPECT_EQ(memory.word(4), 0xE1A04005u);  // the statement after the last ":"
}

// Names match anywhere in a line without regard to word ends, and the table is searched in order.
// A "+" and hexadecimal digits after a name are added to its address: 1000 + 1F0 gives 11F0. A "+"
// without digits adds nothing, and comments are substituted too.
TEST_F(driver, substitution) {
    define("x", 0x100);
    define("ab", 0x10);
    define("abc", 0x20);
    define("name", 0x1000);
    EXPECT_EQ(substituted("xy"), "100y");
    EXPECT_EQ(substituted("abc"), "10c");  // the first entry wins
    EXPECT_EQ(substituted("R0=[name+10]"), "R0=[1010]");
    EXPECT_EQ(substituted("name+"), "1000");
    EXPECT_EQ(substituted("GOTO name+1F0 % name"), "GOTO 11F0 % 1000");
    a.labels[1].name[0] = '\0';  // an empty name matches nothing
    EXPECT_EQ(substituted("abc"), "20");
}

// asmem does not reset nl, so labels pile up over runs and an older entry hides a newer one of the
// same name. Set nl to 0 to start with an empty table.
TEST_F(driver, laterrunsaddtheirlabels) {
    run("here: R1=R2\n");
    area other;
    other.use(a);
    a.asmem(other.words(), "here: R1=R2\nGOTO here\n");
    ASSERT_EQ(a.nl, 2);
    EXPECT_EQ(a.labels[1].adr, other.base);
    // "here" is found at its first entry, the one of the earlier run.
    instr expected = 0xEA000000 | (((memory.base - (other.base + 4 + 8)) >> 2) & 0xFFFFFF);
    EXPECT_EQ(hex(other.word(1)), hex(expected));
}

// getline keeps the line end in the piece and returns where the next piece starts. "\r\n"
// therefore yields a second piece holding just "\n", which the passes skip as an empty line. A
// piece without a line end stops at maxline - 1 characters.
TEST_F(driver, getlinepieces) {
    char line[maxline];
    const char *text = "ab\ncd\r\nef";
    const char *p = getline(text, line);
    EXPECT_STREQ(line, "ab\n");
    p = getline(p, line);
    EXPECT_STREQ(line, "cd\r");
    p = getline(p, line);
    EXPECT_STREQ(line, "\n");
    p = getline(p, line);
    EXPECT_STREQ(line, "ef");
    EXPECT_EQ(*p, '\0');
    std::string longline(400, 'x');
    p = getline(longline.c_str(), line);
    EXPECT_EQ(std::strlen(line), static_cast<size_t>(maxline - 1));
    EXPECT_EQ(p, longline.c_str() + maxline - 1);
}

TEST_F(driver, lineendsandlonglines) {
    EXPECT_EQ(run("R1=R2\r\nR3=R4\r\n"), 8);
    EXPECT_EQ(memory.word(1), 0xE1A03004u);
    // 400 characters are two lines: 299, then the rest (blanks: a zero word).
    memory.words()[3] = 0x55555555;
    EXPECT_EQ(run("R1=R2" + std::string(395, ' ') + "\nR5=R6"), 12);
    EXPECT_EQ(memory.word(1), 0u);
    EXPECT_EQ(memory.word(2), 0xE1A05006u);
    EXPECT_EQ(memory.word(3), 0x55555555u);
}

// 299 names of one letter would grow to 2392 digits. The output stops at maxline - 1 characters,
// and the "#" just past maxline characters shows that nothing was written beyond the buffer a
// caller must provide.
TEST_F(driver, substitutedlinesarecut) {
    define("a", 0x12345678);
    std::string line(maxline - 1, 'a');
    char line1[maxline + 8];
    std::memset(line1, '#', sizeof line1);
    a.substlabels(line.c_str(), line1);
    EXPECT_EQ(std::strlen(line1), static_cast<size_t>(maxline - 1));
    EXPECT_EQ(line1[maxline], '#');
    EXPECT_EQ(std::string(line1, 16), "1234567812345678");
}

// The table ends at l255, yet the lines after it are still assembled: 300 labelled ones, two jumps
// and two with long names make 304 words. The jump at word 300 goes back 1208 - 1020 = 188 bytes,
// or 47 words.
TEST_F(driver, labeltablelimits) {
    std::string text;
    char line[64];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(line, sizeof line, "l%03d: R1=R2\n", i);
        text += line;
    }
    text += "GOTO l255\nGOTO l256\n";
    text += std::string(31, 'n') + ": R1=R2\n";
    text += std::string(32, 'm') + ": GOTO " + std::string(32, 'm') + "\n";
    EXPECT_EQ(run(text), 304 * 4);
    EXPECT_EQ(a.nl, max_arm_labels);
    EXPECT_EQ(a.labels[255].adr, memory.base + 255 * 4);
    instr back = 0xEA000000 | (((255 * 4 - (300 * 4 + 8)) >> 2) & 0xFFFFFF);
    EXPECT_EQ(hex(memory.word(300)), hex(back));
    EXPECT_EQ(memory.word(301), 0xEBADC0DEu);  // l256 never entered
    EXPECT_EQ(memory.word(303), 0xEBADC0DEu);  // nor a name of 32 characters
    // Clearing the count is enough to empty the table. It is needed here because the 31-character
    // name above met a full table and could not be entered.
    a.nl = 0;
    run(std::string(31, 'n') + ": R1=R2\n");
    EXPECT_EQ(a.nl, 1);  // 31 characters are a name
}

// The label line takes 4 bytes, the string 4 and RS 5 is rounded up to 8, so the jump sits at 16
// and the end at 20. Its offset is 0 - (16 + 8) = -24 bytes, or -6 words. "Fichier ouvert" appears
// twice because each pass opens the file.
TEST_F(driver, loadasm1log) {
    writefile("prog.txt", "start: R1=R2\ns: \"abc\"\nRS 5\nGOTO start");  // no final line end
    EXPECT_EQ(a.loadasm1(base(), "prog.txt"), static_cast<int>(memory.base + 20));
    EXPECT_EQ(memory.word(4), 0xEAFFFFFAu);
    std::string at0 = where(0);
    EXPECT_EQ(readfile("outasm.txt"),
              "Debut\nNom executable: <ProgramName>\nexenamea=<ProgramName>\nFichier ouvert\n<k=3>"
              "start=" +
                  at0 + "\ns=" + where(4) + "\nFichier ouvert\n" + at0 +
                  ": E1A01002\n"
                  "appel code...\nresultat=0\n");

    EXPECT_EQ(a.status, outcome::done);

    // The log is begun anew by each call, so nothing of the successful run is left in it.
    EXPECT_EQ(a.loadasm1(base(), "missing.txt"), 0);
    EXPECT_EQ(a.status, outcome::cannotopen);
    EXPECT_EQ(readfile("outasm.txt"),
              "Debut\nNom executable: <ProgramName>\nexenamea=<ProgramName>\nErreur ouverture "
              "<missing.txt>\n");
}

// A directory of the log's name makes creating the log fail. The program is assembled all the same
// and its end returned; only the status tells that there is no log.
TEST_F(driver, loadasm1withoutitslog) {
    ASSERT_EQ(mkdir("outasm.txt", 0700), 0);  // the log cannot be created
    writefile("prog.txt", "R1=R2\n");
    EXPECT_EQ(a.loadasm1(base(), "prog.txt"), static_cast<int>(memory.base + 4));
    EXPECT_EQ(memory.word(0), 0xE1A01002u);
    EXPECT_EQ(a.status, outcome::nolog);
    rmdir("outasm.txt");
}

// A reservation sized by a label counts 4 bytes in the first pass and the
// label's address in the second: the line that would leave the memory stops
// the assembly, named with its file and line, before anything is stored there.
TEST_F(driver, alinethatleavesthememorystops) {
    writefile("prog.txt", "% a reservation as large as its own address\nbuf: RS buf\nR1=R2\n");
    a.diag = std::tmpfile();
    // A pattern behind the first word shows whether the refused line or the one after it stored
    // something.
    memory.words()[1] = 0x55555555;
    EXPECT_EQ(a.loadasm1(base(), "prog.txt"), 0);
    EXPECT_EQ(a.status, outcome::leftmemory);
    EXPECT_EQ(memory.word(1), 0x55555555u);
    std::string end = hex(memory.base + memory.bytes);
    EXPECT_EQ(streamtext(a.diag), "prog.txt:2: error: " + hex((memory.base + 3) & ~3u) +
                                      " bytes at " + where(0) + " leave the memory from " +
                                      where(0) + " to " + end + ": buf: RS buf\n");
    a.diag = nullptr;

    a.status = outcome::done;
    // Numbers are hexadecimal, so this reserves 65536 bytes, more than the memory holds.
    EXPECT_EQ(a.asmem(base(), "R1=R2\nRS 10000\nR1=R2"), 0);
    EXPECT_EQ(a.status, outcome::leftmemory);
}

// What the second pass stores, measured without storing: the reservation at
// its real size, the labels entered as by an assembly at the same base.
TEST_F(driver, measure) {
    writefile("prog.txt", "buf: RS buf\nR1=R2\ns: \"abcd\"\n");
    // This assembler is given no memory window, as measuring stores nothing.
    assembler probe;
    // The result is a size, not an end address: the reservation takes 0x2000 bytes, its own
    // address, then come 4 for the instruction and 8 for "abcd" with its NUL and padding.
    EXPECT_EQ(probe.measure("prog.txt", 0x2000), 0x2000 + 4 + 8);
    EXPECT_EQ(probe.nl, 2);
    // The first pass counted only 4 bytes for the reservation, hence 0x2000 + 4 + 4.
    EXPECT_EQ(probe.labels[1].adr, 0x2008u);  // where the first pass put it
    // A missing file gives -1 here, where loadasm1 gives 0.
    EXPECT_EQ(probe.measure("missing.txt", 0x2000), -1);
    EXPECT_EQ(probe.status, outcome::cannotopen);
    EXPECT_FALSE(std::ifstream("outasm.txt").good());  // no log
}

// Each line that takes the marker word is named on the diagnostics stream
// with its file, its line and its text; lines are counted as the text has
// them, whatever their line ends and however long they are.
TEST_F(driver, markerwordwarnings) {
    // At 305 characters this is read in two pieces but counts as one line. The second piece is all
    // blanks and makes a zero word, not a marker, so it draws no warning.
    std::string longline = "R1=R2" + std::string(300, ' ');
    writefile("prog.txt", "R1=R2\r\n\r\n% comment\nR1=100\n" + longline +
                              "\nlab: R1=R2/\n"
                              "R1=100 % 5\n== R1=100");
    a.diag = std::tmpfile();
    EXPECT_NE(a.loadasm1(base(), "prog.txt"), 0);
    EXPECT_EQ(streamtext(a.diag),
              "prog.txt:4: warning: no instruction form, marker word EBADC0DE stored: R1=100\n"
              "prog.txt:6: warning: no instruction form, marker word EBADC0DE stored: lab: R1=R2/\n"
              "prog.txt:8: warning: no instruction form, marker word 0BADC0DE stored: == R1=100\n");
    a.diag = std::tmpfile();
    run("R1=R2\rR1=100\r\nR1=R2\n\nR1=100");
    EXPECT_EQ(streamtext(a.diag),
              "<text>:2: warning: no instruction form, marker word EBADC0DE stored: R1=100\n"
              "<text>:5: warning: no instruction form, marker word EBADC0DE stored: R1=100\n");
    a.diag = nullptr;
}

// Two assemblers share nothing: labels, counters and memory are their own.
TEST_F(driver, twoassemblersareindependent) {
    area other;
    assembler b;
    other.use(b);
    run("x: R1=R2\nGOTO x\n");
    b.asmem(other.words(), "y: R3=R4\nx: GOTO x\n");
    EXPECT_EQ(a.nl, 1);
    EXPECT_EQ(b.nl, 2);
    EXPECT_EQ(memory.word(1), 0xEAFFFFFDu);
    EXPECT_EQ(other.word(1), 0xEAFFFFFEu);
    EXPECT_EQ(a.adr, static_cast<int>(memory.base + 8));
    EXPECT_EQ(b.adr, static_cast<int>(other.base + 8));
}
