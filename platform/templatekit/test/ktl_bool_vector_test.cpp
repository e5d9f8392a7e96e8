// The bit vector: word layout, growth keeping bits, range checks.
#include <gtest/gtest.h>

#include <stdexcept>

#include "templatekit/ktl_bool_vector.h"

TEST(KtlBoolVector, WordsGrowthAndRange)
{
    KTL_BOOL_VECTOR v(40);
    v.set_bit(0);
    v.set_bit(33);
    EXPECT_EQ(v.words(), (std::vector<uint32_t>{1u, 2u}));
    v.resize(70);
    EXPECT_TRUE(v.get_bit(33));
    EXPECT_FALSE(v.get_bit(69));
    EXPECT_EQ(v.count(), 2u);
    v.clear_bit(0);
    EXPECT_FALSE(v.get_bit(0));
    // Shrinking clears what lies past the new end.
    v.resize(33);
    v.resize(40);
    EXPECT_FALSE(v.get_bit(33));
    for (size_t bad : {size_t{40}, size_t{1000}})
    {
        try
        {
            v.get_bit(bad);
            ADD_FAILURE() << bad;
        }
        catch (const std::out_of_range &e)
        {
            EXPECT_STREQ(e.what(), "Out-of-range in KTL_BOOL_VECTOR");
        }
        EXPECT_THROW(v.set_bit(bad), std::out_of_range);
    }
}
