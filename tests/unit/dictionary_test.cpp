// The reader and the dictionary behind "getword", "getchar" and "scanhex".
#include "vm_fixture.h"

namespace {

class Reader : public VmTest {
protected:
    // The run-time input; it ends with enough text that no test reaches the
    // end of the input (which would hand over to standard input).
    void input(const std::string &text) {
        text_ = text + "\n END-OF-TEST-INPUT ";
        qelin = fmemopen(&text_[0], text_.size(), "r");
    }
    void TearDown() override {
        if (qelin && qelin != stdin) std::fclose(qelin);
    }
    std::string text_;
};

TEST_F(Reader, GetwordFindsOrCreatesEntriesOnce) {
    assemble({"defword DUP", "ret"});
    input("  DUP  \tnew new");
    EXPECT_EQ(getword(), cod_base);
    EXPECT_EQ(cr, ' ');              // the blank that ended the word
    EXPECT_EQ(pgetchr(), ' ');       // the next character follows it
    pword created = getword();
    EXPECT_EQ(created, dic_base);
    EXPECT_EQ(load32(created + word_alink), cod_base);
    EXPECT_EQ(load32(created + word_apname), created + word_name);
    EXPECT_EQ(load32(created + word_code), 0u);
    EXPECT_EQ(getword(), created);   // found, not made again
    EXPECT_EQ(freedic, dic_base + 28);
}

TEST_F(Reader, UndefinedGivesItsCodeAndParamToNewEntries) {
    assemble({"defword UNDEFINED", "ret"});
    store32(cod_base + word_param, 0x77);
    pword e = getwordstr("whatever");
    EXPECT_EQ(load32(e + word_code), load32(cod_base + word_code));
    EXPECT_EQ(load32(e + word_param), 0x77u);
}

TEST_F(Reader, EntrySizesAndLatestDefinitionHidesEarlier) {
    pword a = createword("abc");
    pword b = createword("abcd");
    pword c = createword("abcdefgh");
    pword d = createword("abc");
    EXPECT_EQ(b - a, 28u);
    EXPECT_EQ(c - b, 32u);
    EXPECT_EQ(d - c, 36u);
    EXPECT_EQ(findword("abc"), d);
    EXPECT_EQ(findword("ABC"), 0u);   // case matters
}

TEST_F(Reader, LongWordsKeepTheirFirst31Characters) {
    input("abcdefghijklmnopqrstuvwxyz0123456789 next");
    readword();
    EXPECT_STREQ(awr, "abcdefghijklmnopqrstuvwxyz01234");
    readword();
    EXPECT_STREQ(awr, "next");
}

TEST_F(Reader, NulWhereAWordStartsIsTheEmptyWord) {
    text_ = std::string("  \0x ", 5) + " END-OF-TEST-INPUT ";
    qelin = fmemopen(&text_[0], text_.size(), "r");
    readword();
    EXPECT_STREQ(awr, "");
    readword();
    EXPECT_STREQ(awr, "x");
}

TEST_F(Reader, ScanhexReadsHexOrGivesZero) {
    input("1f");
    EXPECT_EQ(f_scanhex(), 31);
    input("xyz");
    EXPECT_EQ(f_scanhex(), 0);
}

} // namespace
