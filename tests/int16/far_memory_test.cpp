// The DOS build's VM memory: far pointers (segment:offset) into a modelled
// 1 MiB real-mode memory, where an access may not run past the end of its
// segment and nothing lies past 1 MiB.
#include "vm_fixture.h"

namespace {

class FarMemoryTest : public VmTest {};

TEST_F(FarMemoryTest, SegmentAndOffsetNameTheSameByteAsEveryAlias) {
    vm.store32(0x20000010, 0xCAFEF00D);             // 2000:0010, linear 20010
    EXPECT_EQ(vm.load32(0x20010000), 0xCAFEF00Du);  // 2001:0000, the same linear address
    EXPECT_EQ(vm.load8(0x1FFF0020 + 3), 0xCAu);     // 1FFF:0023
}

struct access_case {
    const char *what;
    vmaddr address;
    bool inside;
};

TEST_F(FarMemoryTest, AWordMayNotRunPastItsSegmentNorPastOneMebibyte) {
    const access_case cases[] = {
        {"last word of a segment", 0x2000FFFC, true},
        {"word over the end of a segment", 0x2000FFFE, false},
        {"last word of memory", 0xFFFF000C, true},
        {"word past 1 MiB", 0xFFFF000E, false},
        {"segment past 1 MiB", 0xFFFF0010, false},
        {"interrupt vectors at 0000:0000", 0x00000000, true},
    };
    for (const access_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vm_valid(c.address, 4), c.inside);
        EXPECT_EQ(halt_status([&] { vm.load32(c.address); }), c.inside ? -1 : status_fault);
    }
}

TEST_F(FarMemoryTest, ATextMustEndWithinItsSegment) {
    vm.store8(0x2000FFFF, 'x');  // no NUL before the segment ends
    EXPECT_EQ(halt_status([&] { vm.vm_text(0x2000FFFF); }), status_fault);
    vm.store8(0x2000FFFE, 0);
    EXPECT_STREQ(vm.vm_text(0x2000FFFE), "");
}

// A dictionary name, like a text, wraps within its segment: the name at
// 2000:FFFE goes on at 2000:0000.
TEST_F(FarMemoryTest, ADictionaryNameWrapsWithinItsSegment) {
    vm.store32(dic_base + word_alink, 0);
    vm.store32(dic_base + word_apname, 0x2000FFFE);
    vm.store32(chain_head_addr, dic_base);
    vm.store8(0x2000FFFE, 'a');
    vm.store8(0x2000FFFF, 'b');
    vm.store8(0x20000000, 'c');
    vm.store8(0x20000001, 0);
    EXPECT_EQ(vm.findword("abc"), dic_base);
    EXPECT_EQ(vm.findword("abd"), 0u);
}

TEST_F(FarMemoryTest, TheMapPutsEachPartInASegmentOfItsOwn) {
    EXPECT_EQ(cod_base, 0x20000000u);
    EXPECT_EQ(cod_end - cod_base, 32000u);
    EXPECT_EQ(sva_base >> 16, 0x3000u);
    EXPECT_EQ(dic_base >> 16, 0x4000u);
    EXPECT_EQ((dic_end - 1) >> 16, 0x4000u);
}

}  // namespace
