// The reader and the dictionary behind "getword", "getchar" and "scanhex".
#include "vm_fixture.h"

namespace {

class Reader : public VmTest {
protected:
    // The run-time input; it ends with enough text that no test reaches the
    // end of the input (which would hand over to standard input).
    void input(const std::string &text) {
        text_ = text + "\n END-OF-TEST-INPUT ";
        vm.reader.qelin = fmemopen(&text_[0], text_.size(), "r");
    }
    void TearDown() override {
        if (vm.reader.qelin && vm.reader.qelin != vm.console) std::fclose(vm.reader.qelin);
        vm.reader.qelin = vm.console;
    }
    std::string text_;
};

TEST_F(Reader, GetwordFindsOrCreatesEntriesOnce) {
    assemble({"defword DUP", "ret"});
    input("  DUP  \tnew new");
    EXPECT_EQ(vm.getword(), cod_base);
    EXPECT_EQ(vm.reader.cr, ' ');               // the blank that ended the word
    EXPECT_EQ((vm.*vm.reader.pgetchr)(), ' ');  // the next character follows it
    pword created = vm.getword();
    EXPECT_EQ(created, dic_base);
    EXPECT_EQ(vm.load32(created + word_alink), cod_base);
    EXPECT_EQ(vm.load32(created + word_apname), created + word_name);
    EXPECT_EQ(vm.load32(created + word_code), 0u);
    EXPECT_EQ(vm.getword(), created);  // found, not made again
    EXPECT_EQ(vm.reader.freedic, dic_base + 28);
}

TEST_F(Reader, UndefinedGivesItsCodeAndParamToNewEntries) {
    assemble({"defword UNDEFINED", "ret"});
    vm.store32(cod_base + word_param, 0x77);
    pword e = vm.getwordstr("whatever");
    EXPECT_EQ(vm.load32(e + word_code), vm.load32(cod_base + word_code));
    EXPECT_EQ(vm.load32(e + word_param), 0x77u);
}

TEST_F(Reader, EntrySizesAndLatestDefinitionHidesEarlier) {
    pword a = vm.createword("abc");
    pword b = vm.createword("abcd");
    pword c = vm.createword("abcdefgh");
    pword d = vm.createword("abc");
    EXPECT_EQ(b - a, 28u);
    EXPECT_EQ(c - b, 32u);
    EXPECT_EQ(d - c, 36u);
    EXPECT_EQ(vm.findword("abc"), d);
    EXPECT_EQ(vm.findword("ABC"), 0u);  // case matters
}

TEST_F(Reader, DictionaryMemoryFillsToItsLastEntry) {
    // Entries of four-character names take 32 bytes: 124 fit in 4000 bytes,
    // since the entry after the last must still begin below the end.
    char name[8];
    for (int i = 0; i < 124; i++) {
        std::snprintf(name, sizeof name, "w%03d", i);
        vm.createword(name);
    }
    EXPECT_EQ(vm.reader.freedic, dic_base + 124 * 32);
    testing::internal::CaptureStdout();
    EXPECT_EQ(halt_status([] { vm.createword("next"); }), status_failure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Dictionary overflow\n");
}

// An entry's name that runs off the end of VM memory is read up to the
// first byte that differs from the name looked for: a name that differs
// there is not found, one that matches every byte in VM memory faults at the
// first byte past it.
TEST_F(Reader, NameRunningOffVmMemoryFaultsOnlyWhenItMatchesSoFar) {
    const vmaddr end = vm_address_of(arena_size);
    const vmaddr name = end - 3;
    std::memcpy(vm.vm_ptr(name, 3, "write"), "abc", 3);
    const pword e = vm.createword("x");
    vm.store32(e + word_apname, name);
    EXPECT_EQ(vm.findword("abd"), 0u);
    EXPECT_EQ(vm.findword("ab"), 0u);  // its NUL meets the 'c'
    testing::internal::CaptureStdout();
    EXPECT_EQ(halt_status([] { vm.findword("abc"); }), status_fault);
    char fault[100];
    std::snprintf(fault, sizeof fault, "VM fault: read at address %08X outside VM memory", end);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(fault), std::string::npos);
}

// The fields of an entry on the chain are read as the search needs them,
// the name's address first and the link after the name: an entry that
// lies partly outside VM memory faults at the first field read there.
TEST_F(Reader, EntryPartlyOutsideVmMemoryFaultsAtTheFieldRead) {
    const vmaddr start = vm_address_of(0), end = vm_address_of(arena_size);
    const vmaddr other = vm.createword("zz") + word_name;
    struct partly {
        const char *what;
        vmaddr entry, fault;
    } cases[] = {
        {"its name's address past the end", end - 8, end + 8},
        {"its link before the start, after a name that differs", start - 8, start - 8},
    };
    for (const partly &c : cases) {
        vm.store32(start + 8, other);  // the name's address of the second entry
        vm.store32(chain_head_addr, c.entry);
        testing::internal::CaptureStdout();
        EXPECT_EQ(halt_status([] { vm.findword("abc"); }), status_fault) << c.what;
        char fault[100];
        std::snprintf(fault, sizeof fault, "VM fault: read at address %08X outside VM memory",
                      c.fault);
        EXPECT_NE(testing::internal::GetCapturedStdout().find(fault), std::string::npos) << c.what;
    }
}

TEST_F(Reader, LongWordsKeepTheirFirst31Characters) {
    input("abcdefghijklmnopqrstuvwxyz0123456789 next");
    vm.readword();
    EXPECT_STREQ(vm.reader.awr, "abcdefghijklmnopqrstuvwxyz01234");
    vm.readword();
    EXPECT_STREQ(vm.reader.awr, "next");
}

TEST_F(Reader, NulWhereAWordStartsIsTheEmptyWord) {
    text_ = std::string("  \0x ", 5) + " END-OF-TEST-INPUT ";
    vm.reader.qelin = fmemopen(&text_[0], text_.size(), "r");
    vm.readword();
    EXPECT_STREQ(vm.reader.awr, "");
    vm.readword();
    EXPECT_STREQ(vm.reader.awr, "x");
}

TEST_F(Reader, ScanhexReadsHexOrGivesZero) {
    input("1f");
    EXPECT_EQ(vm.f_scanhex(), 31);
    input("xyz");
    EXPECT_EQ(vm.f_scanhex(), 0);
}

}  // namespace
