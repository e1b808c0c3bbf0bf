// The DOS services of interrupt 21h through their interface alone: a fake
// memory of one 64 KiB segment, a console of strings, files in a temporary
// directory that each test makes its current directory.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

#include "services.h"

namespace {

using dos::Outcome;
using dos::Registers;

// Segment 1000h, offsets 0 to FFFFh; everything else lies outside.
class SegmentMemory : public dos::Memory {
public:
    // call() loads this value into DS and ES, so a test reaches the fake memory by default and has
    // to change a segment register to miss it.
    static constexpr uint16_t kSegment = 0x1000;
    bool read(uint16_t segment, uint16_t offset, uint8_t *to, size_t count) const override {
        // The whole range is checked before any byte moves, so a refused access copies nothing,
        // not even the part that would fit.
        if (!inside(segment, offset, count)) return false;
        std::memcpy(to, bytes.data() + offset, count);
        return true;
    }
    bool write(uint16_t segment, uint16_t offset, const uint8_t *from, size_t count) override {
        if (!inside(segment, offset, count)) return false;
        std::memcpy(bytes.data() + offset, from, count);
        return true;
    }
    // Copies just the characters of the text, with no NUL added and no bounds check: the caller
    // must keep offset plus length within 10000h.
    void put(uint16_t offset, const std::string &text) {
        std::memcpy(bytes.data() + offset, text.data(), text.size());
    }
    std::string get(uint16_t offset, size_t count) const {
        return std::string(reinterpret_cast<const char *>(bytes.data()) + offset, count);
    }
    std::array<uint8_t, 0x10000> bytes{};

private:
    // The sum is computed as size_t and so does not wrap at 16 bits: FFFCh + 4 = 10000h still
    // fits, while FFFCh + 8 = 10004h is refused instead of coming round to offset 4.
    static bool inside(uint16_t segment, uint16_t offset, size_t count) {
        return segment == kSegment && offset + count <= 0x10000;
    }
};

// Input is used up through one position, at, which readByte and read share, so a byte taken by one
// is gone for the other. Standard output and standard error are kept apart so that tests can tell
// which one a handle reached.
class StringConsole : public dos::Console {
public:
    explicit StringConsole(std::string in = "") : input(std::move(in)) {}
    int readByte() override {
        if (at >= input.size()) return -1;
        // The cast keeps an input byte of FFh at 255; as a signed char it would come back as -1,
        // the mark for the end of the input.
        return static_cast<uint8_t>(input[at++]);
    }
    size_t read(uint8_t *to, size_t count) override {
        // The position never passes the size, so the subtraction cannot wrap; at the end of the
        // input it gives 0 and the read returns 0.
        size_t taken = std::min(count, input.size() - at);
        std::memcpy(to, input.data() + at, taken);
        at += taken;
        return taken;
    }
    void write(const uint8_t *bytes, size_t count) override { output.append(bytes, bytes + count); }
    void writeError(const uint8_t *bytes, size_t count) override {
        error.append(bytes, bytes + count);
    }
    std::string input, output, error;
    size_t at = 0;
};

// SI and DI get marked values that no call here uses as an argument, so a test can see whether a
// service left them alone.
Registers call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.si = 0x5151;
    r.di = 0xD1D1;
    r.ds = r.es = SegmentMemory::kSegment;
    return r;
}

// Each test gets a fresh console, memory and services, and works in an empty directory of its own,
// so relative names cannot meet files left by another test.
class DosServices : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/dosservices_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_ = here;
        ASSERT_EQ(chdir(directory_.c_str()), 0);
    }
    void TearDown() override {
        // Go back before deleting, so that the process is not left in a removed directory. If
        // SetUp failed before it saved the old directory, this chdir fails on the empty path and
        // the removal below is not reached.
        ASSERT_EQ(chdir(previous_.c_str()), 0);
        std::string remove = "rm -rf '" + directory_ + "'";
        ASSERT_EQ(std::system(remove.c_str()), 0);
    }

    static void makeFile(const std::string &name, const std::string &content) {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before a service opens it.
        std::ofstream(name, std::ios::binary) << content;
    }
    static std::string fileText(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Opens the name, placed at offset 0100h, with the access code.
    Registers open(const std::string &name, uint8_t access) {
        // The NUL is appended as a one-character string, because a "\0" literal would count as
        // empty and add nothing.
        memory.put(0x100, name + std::string(1, '\0'));
        Registers r = call(static_cast<uint16_t>(0x3D00 | access), 0, 0, 0x100);
        // A failed open also resumes the program; the failure shows only in the carry flag and the
        // error code in AX.
        EXPECT_EQ(services.interrupt21(r, memory).next, Outcome::Next::resume);
        return r;
    }

    // The console must be declared before the services, which are constructed from it, as members
    // are initialised in order of declaration.
    StringConsole console{"k"};
    SegmentMemory memory;
    dos::Services services{console};

private:
    std::string directory_, previous_;
};

TEST_F(DosServices, CharacterFunctionsUseTheConsoleAndAl) {
    // DX holds 4142h, so printing "B" (42h) shows that DL is written and DH, an "A", is ignored.
    Registers r = call(0x0200, 0, 0, 0x4142);
    EXPECT_EQ(services.interrupt21(r, memory).next, Outcome::Next::resume);
    EXPECT_EQ(console.output, "B");
    EXPECT_EQ(r.ax, 0x0242);  // AL = DL, AH kept

    r = call(0x0100);
    EXPECT_EQ(services.interrupt21(r, memory).next, Outcome::Next::resume);
    EXPECT_EQ(r.ax, 0x016B);
    EXPECT_EQ(console.output, "Bk");  // the echo
    EXPECT_EQ(r.si, 0x5151);
    EXPECT_EQ(r.di, 0xD1D1);

    // At the end of the input the program ends, status 0, without an echo.
    r = call(0x0100);
    Outcome end = services.interrupt21(r, memory);
    EXPECT_EQ(end.next, Outcome::Next::end);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(console.output, "Bk");
}

TEST_F(DosServices, EndingFunctionsGiveTheirStatus) {
    // Function 00h ends with status 0 whatever AL holds, here 7; function 4Ch returns AL, and FFh
    // must come out as 255, not -1.
    const struct {
        uint16_t ax;
        int status;
    } cases[] = {{0x0007, 0}, {0x4C00, 0}, {0x4C05, 5}, {0x4CFF, 255}};
    for (const auto &c : cases) {
        Registers r = call(c.ax);
        Outcome outcome = services.interrupt21(r, memory);
        EXPECT_EQ(outcome.next, Outcome::Next::end) << std::hex << c.ax;
        EXPECT_EQ(outcome.status, c.status) << std::hex << c.ax;
    }
}

TEST_F(DosServices, OtherFunctionsAreUnsupported) {
    const struct {
        uint16_t ax;
        const char *message;
    } cases[] = {
        {0x0300, "unsupported DOS function 03h of interrupt 21h"},
        {0x3C00, "unsupported DOS function 3Ch of interrupt 21h"},
        {0x4B00, "unsupported DOS function 4Bh of interrupt 21h"},
        {0xFF00, "unsupported DOS function FFh of interrupt 21h"},
    };
    for (const auto &c : cases) {
        Registers r = call(c.ax);
        Outcome outcome = services.interrupt21(r, memory);
        EXPECT_EQ(outcome.next, Outcome::Next::unsupported);
        EXPECT_EQ(outcome.status, dos::kStatusUnsupported);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(r.ax, c.ax);  // untouched
    }
    EXPECT_EQ(console.output + console.error, "");  // the caller says it
}

// Reads and writes share one file position: reading 4 bytes of "abcdef" leaves it at 4, so "XY"
// replaces "ef" and the file becomes "abcdXY".
TEST_F(DosServices, FileOpenedReadWrittenAndClosed) {
    makeFile("data.txt", "abcdef");
    Registers r = open("data.txt", 2);
    ASSERT_FALSE(r.carry);
    uint16_t handle = r.ax;
    EXPECT_EQ(handle, 5);  // the first handle after the standard ones and AUX, PRN

    r = call(0x3F00, handle, 4, 0x200);
    services.interrupt21(r, memory);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 4);
    EXPECT_EQ(memory.get(0x200, 4), "abcd");

    memory.put(0x300, "XY");
    r = call(0x4000, handle, 2, 0x300);
    services.interrupt21(r, memory);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 2);

    r = call(0x3E00, handle);
    services.interrupt21(r, memory);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(fileText("data.txt"), "abcdXY");

    r = call(0x3E00, handle);  // closed already
    services.interrupt21(r, memory);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, dos::kInvalidHandle);
}

TEST_F(DosServices, StandardHandlesReachTheConsole) {
    memory.put(0x300, "out");
    Registers r = call(0x4000, 1, 3, 0x300);
    services.interrupt21(r, memory);
    // A count of 2 on the same buffer gives "ou", so the length comes from CX and not from the
    // text.
    r = call(0x4000, 2, 2, 0x300);
    services.interrupt21(r, memory);
    EXPECT_EQ(console.output, "out");
    EXPECT_EQ(console.error, "ou");

    // Eight bytes are asked for and one is there: a short read succeeds, with the number read in
    // AX.
    r = call(0x3F00, 0, 8, 0x200);
    services.interrupt21(r, memory);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 1);
    EXPECT_EQ(memory.get(0x200, 1), "k");
}

TEST_F(DosServices, NamesOutsideTheDirectoryAreRefused) {
    makeFile("here.txt", "x");
    ASSERT_EQ(symlink("/etc/hostname", "away.txt"), 0);
    const struct {
        const char *name;
        uint16_t error;
    } cases[] = {
        {"../here.txt", dos::kAccessDenied},
        {"/etc/hostname", dos::kAccessDenied},
        {"C:HERE.TXT", dos::kAccessDenied},
        {"away.txt", dos::kAccessDenied},  // a link that leads out
        {"missing.txt", dos::kFileNotFound},
        {"nodir\\missing.txt", dos::kPathNotFound},
        {"", dos::kFileNotFound},
    };
    for (const auto &c : cases) {
        Registers r = open(c.name, 0);
        EXPECT_TRUE(r.carry) << c.name;
        EXPECT_EQ(r.ax, c.error) << c.name;
    }
    Registers r = open("here.txt", 0);
    EXPECT_FALSE(r.carry);
    // The same name opened just before with code 0, so this error can come only from the access
    // code.
    r = open("here.txt", 3);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, dos::kInvalidAccessCode);
}

TEST_F(DosServices, AccessesLeavingTheMemoryAreRefused) {
    makeFile("data.txt", "abcdef");
    // A name without its NUL before the end of the memory.
    memory.put(0xFFFC, "data");
    // The four letters fill FFFCh to FFFFh, the last bytes of the segment, which leaves no room
    // for a NUL.
    Registers r = call(0x3D00, 0, 0, 0xFFFC);
    services.interrupt21(r, memory);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, dos::kPathNotFound);
    // ... and one in another segment, which this memory does not have.
    r = call(0x3D00, 0, 0, 0x100);
    r.ds = 0x2000;
    services.interrupt21(r, memory);
    EXPECT_TRUE(r.carry);

    // Opened for reading and writing, so the refusals below come from the buffer and not from the
    // access code.
    uint16_t handle = open("data.txt", 2).ax;
    // A buffer running past the end: nothing is read, the file stays where it was.
    r = call(0x3F00, handle, 8, 0xFFFC);
    services.interrupt21(r, memory);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, dos::kAccessDenied);
    r = call(0x4000, handle, 8, 0xFFFC);
    services.interrupt21(r, memory);
    EXPECT_TRUE(r.carry);
    // Getting "ab" from the start shows that neither refused call moved the file position or
    // overwrote the first bytes.
    r = call(0x3F00, handle, 2, 0x200);
    services.interrupt21(r, memory);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(memory.get(0x200, 2), "ab");
}

}  // namespace
