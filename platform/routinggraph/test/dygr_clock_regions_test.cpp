/*
 * Checks that a die's clock regions are listed per type, in the order they were added.
 */
#include <vector>

#include <gtest/gtest.h>

#include "routinggraph/routinggraph.h"

namespace
{
TEST(RoutingGraphClockRegions, ListByTypeInInsertionOrder)
{
    DYGR_DIE_INFO die(8, 8);
    DYGR_CLOCK_REGION_INFO &info = *die.get_place_info()->get_clock_region_info();
    info.add_clock_region(DYGR_CLOCK_REGION(DYGR_CLOCK_REGION_TYPE_ROW_CLOCK, {4, 0}, {7, 3}));
    info.add_clock_region(DYGR_CLOCK_REGION(1, {0, 0}, {7, 7}));
    info.add_clock_region(DYGR_CLOCK_REGION(DYGR_CLOCK_REGION_TYPE_ROW_CLOCK, {0, 0}, {3, 3}));
    // Fetched anew through the die and by the number 3, which has to match
    // DYGR_CLOCK_REGION_TYPE_ROW_CLOCK.
    const auto rows = die.get_place_info()->get_clock_region_info()->get_clock_region_list(3);
    ASSERT_EQ(rows.size(), 2u);
    // The region at x 4 was added first and stays first; nothing sorts by corner.
    EXPECT_EQ(rows[0]->get_lower_left_corner(), (KTL::POINT{4, 0}));
    EXPECT_EQ(rows[0]->get_upper_right_corner(), (KTL::POINT{7, 3}));
    EXPECT_EQ(rows[1]->get_lower_left_corner(), (KTL::POINT{0, 0}));
    EXPECT_TRUE(info.get_clock_region_list(2).empty());
}
} // namespace
