// The x86 back end of the DOS build writes the low 16 bits of a numeric
// immediate, the value its 16-bit int holds; label forms are unchanged.
#include "backend_fixture.h"

namespace {

class ImmediatesTest : public BackendTest {};

TEST_F(ImmediatesTest, NumericImmediatesKeepTheirLow16Bits) {
    write_source({"r0=12345", "r1=FFFF8000", "rA=10000", "rA=@tab", ":tab"});
    pass(all_streams);
    stream_files b = bodies(files);
    EXPECT_EQ(b.tasm, " mov ax,02345h\n mov dx,08000h\n mov si,00h\n lea si,[tab]\ntab:\n");
    EXPECT_EQ(b.intel, " mov %ax,0x2345\n mov %dx,0x8000\n mov %si,0x0\n lea %si,[tab]\ntab:\n");
    EXPECT_EQ(b.att, " mov $0x2345,%ax\n mov $0x8000,%dx\n mov $0x0,%si\n lea (tab),%si\ntab:\n");
    EXPECT_EQ(b.bytes, " .byte 0xB8, 0x45, 0x23\n .byte 0xBA, 0x0, 0x80\n .byte 0xBE, 0x0, 0x0\n"
                       " .byte 0xBE\n .word tab-main\ntab:\n");
}

TEST_F(ImmediatesTest, TheCodeWordsKeepTheWholeValue) {
    write_source({"r0=12345"});
    codeptr end = pass(no_streams);
    EXPECT_EQ(words_until(end), (std::vector<uint32_t>{0x0021000F, 0x00012345}));
}

}  // namespace
