// Assembled code runs under the host, and listings assemble again.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support.h"

using namespace asmdos;

namespace {

// Sums 0 to 9 in a loop, adds the data word 15 in a subroutine and returns;
// R4 and R5 are saved, as the calling convention asks of a routine.
const char *const sumprogram = "start: PUSHR D 4030\n"
                               "R0=0\n"
                               "R4=0\n"
                               "R5=A\n"
                               "loop: R0=R0+R4\n"
                               "R4=R4+1\n"
                               "?=?- 0 4 5\n"
                               "< GOTO loop\n"
                               "R1=[data]\n"
                               "() plus\n"
                               "POPR D 8030\n"
                               "plus: R0=R0+R1\n"
                               "RF=RE\n"
                               "data: 15";

class running : public asmdosmemorytest {
protected:
    std::string runlog(const std::string &source, int *status = nullptr) {
        writefile("prog.asm.txt", source);
        std::strcpy(a.exenamea, "prog");
        a.code = memory.words();
        FILE *log = std::fopen("log.txt", "w");
        int r = a.loadasm(log);
        if (status) *status = r;
        if (r == EOF) std::fclose(log);
        return readfile("log.txt");
    }
};

std::vector<instr> wordsof(const area &memory, uint32_t count) {
    return std::vector<instr>(memory.words(), memory.words() + count);
}

}  // namespace

TEST_F(running, loadasmrunsthecode) {
    int status = -1;
    std::string log = runlog("R0=2A\nRF=RE", &status);
    EXPECT_EQ(status, 0);
    std::string at0 = hex(memory.base);
    EXPECT_EQ(
        log,
        "Debut\nNom executable: <ProgramName>\nexenamea=<prog>\nFichier ouvert\nFichier ouvert\n" +
            at0 + ": E3A0002A\nappel code...\nresultat=2A\n");
}

TEST_F(running, aloopwithasubroutine) {
    std::string log = runlog(sumprogram);
    EXPECT_NE(log.find("\nresultat=42\n"), std::string::npos) << log;  // 0x2D + 0x15
    EXPECT_NE(log.find("\nloop=" + hex(memory.base + 16) + "\n"), std::string::npos) << log;
}

TEST_F(running, thecodegetsthelogstream) {
    writefile("prog.asm.txt", "RF=RE\n");
    std::strcpy(a.exenamea, "prog");
    a.code = memory.words();
    FILE *log = std::fopen("log.txt", "w");
    unsigned stream = static_cast<unsigned>(reinterpret_cast<uintptr_t>(log));
    a.loadasm(log);
    EXPECT_NE(readfile("log.txt").find("resultat=" + hex(stream) + "\n"), std::string::npos);
}

TEST_F(running, amissingsource) {
    a.code = memory.words();
    std::strcpy(a.exenamea, "absent");
    FILE *log2 = std::fopen("log2.txt", "w");
    EXPECT_EQ(a.loadasm(log2), EOF);  // never the 0 of a run that closed its log
    EXPECT_EQ(std::fputs("still open\n", log2) >= 0, true);
    std::fclose(log2);
    EXPECT_EQ(readfile("log2.txt"),
              "Debut\nNom executable: <ProgramName>\nexenamea=<absent>\nErreur ouverture "
              "<absent.asm.txt>\nstill open\n");
    a.code = nullptr;
    EXPECT_EQ(a.callcode(nullptr), 0);  // no code, no call
}

// The listing of an assembled area assembles again into the same words.
TEST_F(running, listingassemblesagain) {
    int end = a.asmem(memory.words(), sumprogram);
    uint32_t count = (static_cast<uint32_t>(end) - memory.base) / 4;
    std::vector<instr> original = wordsof(memory, count);
    a.tabadr = a.labels;
    FILE *f = std::fopen("listing.txt", "w");
    a.dumpcode(f, "prog", static_cast<int>(memory.base), end);
    std::fclose(f);
    std::memset(memory.words(), 0, count * 4);
    EXPECT_EQ(a.loadasm1(memory.words(), "listing.txt"), end);
    EXPECT_EQ(wordsof(memory, count), original);
    std::string listing = readfile("listing.txt");
    EXPECT_NE(listing.find("< GOTO loop"), std::string::npos) << listing;
    EXPECT_NE(listing.find("plus ()"), std::string::npos) << listing;
    EXPECT_NE(listing.find("R1 = [data]"), std::string::npos) << listing;
}

// At another base the listing's address labels move with it, so branches,
// PC-relative loads and pointers to its own lines move along. What differs:
// a constant that equals the address of a line is moved like a pointer, a
// branch out of the area keeps its absolute target, and names that an earlier
// run entered first are still found at their old addresses.
TEST_F(running, listingatanotherbase) {
    std::string source = std::string(sumprogram) +
                         "\nself: start\nconstant: " + hex(memory.base + 8) + "\nGOTO " +
                         hex(memory.base + 0x100000) + "\n";
    int end = a.asmem(memory.words(), source.c_str());
    uint32_t count = (static_cast<uint32_t>(end) - memory.base) / 4;
    std::vector<instr> original = wordsof(memory, count);
    FILE *f = std::fopen("listing.txt", "w");
    a.dumpcode(f, "prog", static_cast<int>(memory.base), end);  // no names: tabadr unset
    std::fclose(f);

    area other;
    other.use(a);
    a.nl = 0;
    EXPECT_EQ(a.loadasm1(other.words(), "listing.txt"), static_cast<int>(other.base + count * 4));
    std::vector<instr> moved = wordsof(other, count);
    uint32_t self = count - 3, constant = count - 2, away = count - 1;
    for (uint32_t i = 0; i < self; ++i) EXPECT_EQ(hex(moved[i]), hex(original[i])) << "word " << i;
    EXPECT_EQ(moved[self], other.base);          // a pointer: moved, as wanted
    EXPECT_EQ(moved[constant], other.base + 8);  // a constant: moved as well
    EXPECT_NE(moved[away], original[away]);      // the branch out still goes there
    char text[maxline];
    a.printasm(text, moved[away], static_cast<int>(other.base + away * 4));
    EXPECT_EQ(std::string(text), " GOTO " + hex(memory.base + 0x100000));

    // Without resetting the table, the names of the first listing run come
    // first and win over those of this run.
    area third;
    third.use(a);
    a.loadasm1(third.words(), "listing.txt");
    EXPECT_EQ(third.word(self), other.base);
    EXPECT_NE(third.word(7), original[7]);  // "< GOTO" to the old loop
}
