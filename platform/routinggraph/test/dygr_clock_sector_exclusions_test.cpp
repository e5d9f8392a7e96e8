// Whole clock regions blacklisted per die, global ids at a grid position and
// the configured-device instance they map to.
#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"
#include "graphexclusions/graphexclusions.h"
#include "routinggraph/dygr_clock_sector_exclusions.h"
#include "siliconutils/cut_dev_dygr_dbcm_util.h"

// Declared sectors are held back until setup_blacklisting has run, and clearing them afterwards
// empties the visible list again.
TEST(DygrClockSectorExclusions, DeclaredRegionsAreTheDiesOnceSetUp)
{
    DYGR_DIE_INFO die(20, 20);
    dygr_declare_fully_blacklisted_clock_sector(&die, DYGR_CLOCK_REGION(2, {1, 2}, {3, 4}));
    dygr_declare_fully_blacklisted_clock_sector(&die, DYGR_CLOCK_REGION(2, {5, 5}, {6, 6}));
    // Both regions are declared by now, yet the query must not show them before the setup.
    EXPECT_TRUE(dygr_get_fully_blacklisted_clock_sectors(&die).empty());
    DYGR_BLACKLISTING_LOADER::setup_blacklisting(&die);
    const std::vector<DYGR_CLOCK_REGION> regions = dygr_get_fully_blacklisted_clock_sectors(&die);
    ASSERT_EQ(regions.size(), 2u);
    // One corner is checked of each region, which also fixes their order: the first declared ends
    // at y 4, the second starts at x 5.
    EXPECT_EQ(regions[0].get_upper_right_corner().y, 4);
    EXPECT_EQ(regions[1].get_lower_left_corner().x, 5);
    dygr_clear_fully_blacklisted_clock_sectors(&die);
    EXPECT_TRUE(dygr_get_fully_blacklisted_clock_sectors(&die).empty());
}

TEST(DygrClockSectorExclusions, GlobalIdsMapToTheInstanceAtTheirPosition)
{
    DYGR_DIE_INFO die(20, 20);
    // The two locations share (3, 4) and get ids 0 and 1; the one at (7, 7) below becomes id 2.
    const int a = die.get_place_info()->add_location(0, 3, 4);
    const int b = die.get_place_info()->add_location(1, 3, 4);
    die.get_place_info()->add_location(0, 7, 7);
    EXPECT_EQ(dygr_get_global_ids_at(*die.get_place_info(), 3, 4),
              (std::vector<uint32_t>{static_cast<uint32_t>(a), static_cast<uint32_t>(b)}));
    // The same numbers with x and y swapped, to catch a mix-up of the axes.
    EXPECT_TRUE(dygr_get_global_ids_at(*die.get_place_info(), 4, 3).empty());

    DBCM_DEVICE device(DEV_PART_SRN110F1517C2);
    // Placed where location 2 lies but with sub-location 1, so looking up id 2 finds no instance.
    device.add_instance("other", 7, 7, 1, -1);
    const int lab = device.add_instance("lab", 3, 4, 0, device.add_sector("CORE_1_1"));
    const CUT_DEV_DYGR_DBCM_UTIL util(&device, &die);
    // Location b has another element type than a but the same position, and position is what leads
    // to the instance.
    EXPECT_EQ(util.get_top_level_dbcm_instance_id(static_cast<uint32_t>(b)), lab);
    // Only sub-location 0 counts; unknown ids and DEV_ILLEGAL_GLOBAL_ID name none.
    EXPECT_EQ(util.get_top_level_dbcm_instance_id(2), -1);
    EXPECT_EQ(util.get_top_level_dbcm_instance_id(99), -1);
    EXPECT_EQ(util.get_top_level_dbcm_instance_id(DEV_ILLEGAL_GLOBAL_ID), -1);
}
