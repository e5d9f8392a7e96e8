/*
 * Checks the clock region rectangles attached to a placement, and the extra coordinates and groups
 * kept per location, up to the point where both are dropped.
 */
#include <gtest/gtest.h>

#include "routinggraph/dygr_clock_region_rects.h"

TEST(DygrClockRegions, RectanglesPerKindCoordinatesAndGroups)
{
    DYGR_PLACE_INFO place(10, 10);
    EXPECT_EQ(dygr_get_clock_region_info(&place), place.get_clock_region_info());
    DYGR_CLOCK_REGION_INFO &info = dygr_make_clock_region_info(&place);
    info.add_clock_region(DYGR_CLOCK_REGION(2, {0, 0}, {4, 9}));
    info.add_clock_region(DYGR_CLOCK_REGION(2, {5, 0}, {9, 9}));
    info.add_clock_region(DYGR_CLOCK_REGION(8, {0, 0}, {9, 9}));
    EXPECT_EQ(dygr_get_clock_region_info(&place), &info);
    ASSERT_EQ(info.get_clock_region_list(2).size(), 2u);
    // Corners are inclusive: the second region spans x 5 to 9, so (9, 9) is inside and (4, 0) lies
    // one column to its left.
    EXPECT_TRUE(info.get_clock_region_list(2)[1]->contains(9, 9));
    EXPECT_FALSE(info.get_clock_region_list(2)[1]->contains(4, 0));
    EXPECT_TRUE(info.get_clock_region_list(1).empty());

    const int location = place.add_location(559, 3, 7);
    EXPECT_EQ(dygr_get_location_coordinate(&place, location, DYGR_COORDINATE_X), 3);
    EXPECT_EQ(dygr_get_location_coordinate(&place, location, DYGR_COORDINATE_Y), 7);
    // A known location without a value for coordinate 1 gives 0, while an unknown location gives
    // -1.
    EXPECT_EQ(dygr_get_location_coordinate(&place, location, 1), 0);
    EXPECT_EQ(dygr_get_location_coordinate(&place, 99, 1), -1);
    dygr_set_location_coordinate(&place, location, 1, 4);
    EXPECT_EQ(dygr_get_location_coordinate(&place, location, 1), 4);
    EXPECT_EQ(dygr_get_location_group(&place, location, 1), -1);
    dygr_set_location_group(&place, location, 1, 2);
    EXPECT_EQ(dygr_get_location_group(&place, location, 1), 2);
    dygr_drop_clock_region_info(&place);
    // The reference from before the drop is read again, so dropping has to empty the object and
    // not destroy it.
    EXPECT_TRUE(info.get_clock_region_list(2).empty());
    EXPECT_EQ(dygr_get_location_coordinate(&place, location, 1), 0);
}
