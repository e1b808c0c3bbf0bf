// The machine's zeroed block: every part zero, writable to its last byte and
// apart from the others, zero again in a block made after one given back,
// and a byte just past a part out of reach.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include "core/zeroed_pages.h"

namespace {

constexpr size_t sizes[] = {0x1A000, 0x100001, 3};
constexpr size_t count = sizeof sizes / sizeof sizes[0];

bool all_zero(const void *part, size_t n) {
    const unsigned char *bytes = static_cast<const unsigned char *>(part);
    for (size_t i = 0; i < n; i++)
        if (bytes[i]) return false;
    return true;
}

TEST(ZeroedPages, PartsAreZeroWritableAndApart) {
    for (int block = 0; block < 2; block++) {
        void *parts[count];
        ASSERT_TRUE(map_zeroed_parts(sizes, parts, count));
        for (size_t i = 0; i < count; i++) {
            EXPECT_TRUE(all_zero(parts[i], sizes[i])) << "block " << block << " part " << i;
            std::memset(parts[i], (int)(i + 1), sizes[i]);
        }
        for (size_t i = 0; i < count; i++) {
            const unsigned char *bytes = static_cast<unsigned char *>(parts[i]);
            EXPECT_EQ(bytes[0], i + 1);
            EXPECT_EQ(bytes[sizes[i] - 1], i + 1);
        }
        unmap_zeroed_parts(parts[0], sizes, count);
    }
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
TEST(ZeroedPagesDeathTest, AByteAfterAPartFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    void *parts[count];
    ASSERT_TRUE(map_zeroed_parts(sizes, parts, count));
    for (size_t i = 0; i < count; i++) {
        // A whole page past the end: the guard, whatever the part's rounding.
        volatile unsigned char *after = static_cast<unsigned char *>(parts[i]) + sizes[i];
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        const size_t rounding = (page - sizes[i] % page) % page;
        EXPECT_DEATH(after[rounding] = 1, "") << "part " << i;
    }
    unmap_zeroed_parts(parts[0], sizes, count);
}
#endif

}  // namespace
