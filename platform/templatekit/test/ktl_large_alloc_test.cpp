// Large arrays: their values survive growth, copies and moves on either side
// of the large size, and a freed block serves the next array that fits it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "templatekit/ktl_large_alloc.h"

TEST(KtlLargeAlloc, ValuesSurviveGrowthCopyAndMove)
{
    for (const size_t count : {size_t{10}, ktl_large_bytes / 8 - 1, ktl_large_bytes / 8 + 1, size_t{1} << 20})
    {
        SCOPED_TRACE(count);
        KTL_LARGE_VECTOR<uint64_t> values;
        for (size_t k = 0; k < count; ++k)
            values.push_back(k * 7);
        KTL_LARGE_VECTOR<uint64_t> copy = values;
        KTL_LARGE_VECTOR<uint64_t> moved = std::move(values);
        copy.resize(count + 100, 3);
        ASSERT_EQ(moved.size(), count);
        for (size_t k = 0; k < count; ++k)
        {
            ASSERT_EQ(copy[k], k * 7);
            ASSERT_EQ(moved[k], k * 7);
        }
        EXPECT_EQ(copy.back(), 3u);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(KtlLargeAlloc, AFreedBlockServesTheNextArrayThatFitsIt)
{
    const size_t bytes = size_t{9} << 20;
    void *block = ktl_large_allocate(bytes);
    static_cast<char *>(block)[bytes - 1] = 1;
    ktl_large_free(block, bytes);
    // A little smaller takes the same block; one much smaller does not
    // (it would waste most of it).
    void *again = ktl_large_allocate(bytes - 4096);
    EXPECT_EQ(again, block);
    ktl_large_free(again, bytes - 4096);
    void *small = ktl_large_allocate(ktl_large_bytes);
    EXPECT_NE(small, block);
    ktl_large_free(small, ktl_large_bytes);
}
#endif
