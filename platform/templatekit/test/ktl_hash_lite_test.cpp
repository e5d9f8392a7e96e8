/*
 * Checks that inserting a present key into KTL_HASH_LITE answers false and keeps the first value,
 * and that an absent key finds null.
 */
#include <gtest/gtest.h>

#include "templatekit/ktl_hash_lite.h"

namespace
{
TEST(KtlHashLite, FirstInsertKeepsItsValue)
{
    KTL_HASH_LITE<int, int> map;
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(map.insert(7, 1));
    EXPECT_FALSE(map.insert(7, 2));
    ASSERT_NE(map.find(7), nullptr);
    EXPECT_EQ(*map.find(7), 1);
    EXPECT_EQ(map.find(8), nullptr);
    EXPECT_TRUE(map.contains(7));
    EXPECT_EQ(map.size(), 1u);
}
} // namespace
