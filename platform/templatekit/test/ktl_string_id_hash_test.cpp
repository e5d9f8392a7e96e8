/*
 * Checks a hash table keyed by C strings: exact hash values, the bucket a key lands in, lookup,
 * and growth as entries come in. The first test pins the numbers and the second the insertion at
 * which the bucket count changes, so a change to the hash or to the sizing shows up here.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "templatekit/ktl_string_id_hash.h"
#include "templatekit/templatekit.h"

TEST(KtlStringIdHash, HashTakesBytesAsSigned)
{
    EXPECT_EQ(KTL_STRING_ID_HASH::hash("abc"), 110586u);
    EXPECT_EQ(KTL_STRING_ID_HASH::hash("abc") % 61, 54u);
    EXPECT_EQ(KTL_STRING_ID_HASH::hash(""), 0u);
    EXPECT_EQ(KTL_STRING_ID_HASH::hash("\xe9"), 0xFFFFFFE9u); // -23, not 233
    KTL_STRING_ID_HASH table;
    table.insert_or_get("abc") = 7;
    EXPECT_EQ(table.bucket_keys(54), std::deque<const char *>{"abc"});
    ASSERT_NE(table.find("abc"), nullptr);
    EXPECT_EQ(*table.find("abc"), 7);
    EXPECT_EQ(table.find("ABC"), nullptr);
    EXPECT_EQ(&table.insert_or_get("abc"), table.find("abc"));
    EXPECT_EQ(table.entry_count(), 1u);
}

TEST(KtlStringIdHash, TheFiftySecondEntryGrowsTheTable)
{
    // All keys are made before the first c_str() is taken, since growing the vector could move
    // their characters.
    std::vector<std::string> keys;
    for (int i = 0; i < 60; ++i)
        keys.push_back("key" + std::to_string(i));
    KTL_STRING_ID_HASH table;
    for (int i = 0; i < 51; ++i)
        table.insert_or_get(keys[i].c_str()) = i;
    EXPECT_EQ(table.bucket_count(), 61u);
    table.insert_or_get(keys[51].c_str()) = 51;
    EXPECT_EQ(table.bucket_count(), ktl_hash_50_percent_increase_size(65));
    EXPECT_EQ(table.bucket_count(), 97u);
    EXPECT_EQ(table.entry_count(), 52u);
    // Growth must lose no entry and keep each value with its key.
    for (int i = 0; i < 52; ++i)
    {
        ASSERT_NE(table.find(keys[i].c_str()), nullptr) << keys[i];
        EXPECT_EQ(*table.find(keys[i].c_str()), i);
    }
}
