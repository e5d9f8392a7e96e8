/*
 * Runs the range queries, the counter arithmetic and the call log as one sequence. The log is
 * shared by the whole process, so it is cleared first, and the expected list must name the calls
 * in between in their order. A query added to the sequence needs its own entry there.
 */
#include <gtest/gtest.h>

#include "loopranges/loopranges.h"

TEST(LoopRanges, RangesByTypeAndRecordedCalls)
{
    loopranges_clear_recorded_calls();
    PLL_FREQUENCY_RANGE_TYPE range;
    ASSERT_TRUE(pll_get_freq_range_for_bandwidth_type(2, 6, 12, 3, range));
    EXPECT_EQ(range.low, 4u);
    EXPECT_EQ(range.high, 15u);
    EXPECT_EQ(range.unit, 2);
    ASSERT_TRUE(pll_get_freq_range_for_bandwidth_type(0, 0, -1, 3, range));
    EXPECT_EQ(range.unit, 1);
    // Kept to show that the two failing lookups leave range alone: type 6 has no bandwidth type 4,
    // and no row has PLL type 5.
    const PLL_FREQUENCY_RANGE_TYPE before = range;
    EXPECT_FALSE(pll_get_freq_range_for_bandwidth_type(4, 6, 1, 3, range));
    EXPECT_FALSE(pll_get_freq_range_for_bandwidth_type(1, 5, 1, 3, range));
    EXPECT_EQ(range.low, before.low);
    ASSERT_TRUE(iopll_get_freq_range_for_bandwidth_type(PLL_BANDWIDTH_PRESET_HIGH, 7, range));
    EXPECT_EQ(range.high, 30u);
    EXPECT_EQ(iopll_get_counter_value(3, 4, false), 7);
    EXPECT_EQ(iopll_get_counter_value(3, 4, true), 1);
    // The true sum does not fit an int, so the largest int is expected.
    EXPECT_EQ(iopll_get_counter_value(2147483647, 1, false), 2147483647);
    // Failed lookups are listed as well; the preset appears as its number 3 and the bypass flag as
    // 0 or 1.
    EXPECT_EQ(loopranges_recorded_calls(),
              (std::vector<std::string>{"pll_get_freq_range_for_bandwidth_type(2, 6, 12, 3)",
                                        "pll_get_freq_range_for_bandwidth_type(0, 0, -1, 3)",
                                        "pll_get_freq_range_for_bandwidth_type(4, 6, 1, 3)",
                                        "pll_get_freq_range_for_bandwidth_type(1, 5, 1, 3)",
                                        "iopll_get_freq_range_for_bandwidth_type(3, 7)",
                                        "iopll_get_counter_value(3, 4, 0)", "iopll_get_counter_value(3, 4, 1)",
                                        "iopll_get_counter_value(2147483647, 1, 0)"}));
    loopranges_clear_recorded_calls();
    EXPECT_TRUE(loopranges_recorded_calls().empty());
}
