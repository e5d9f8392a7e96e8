/*
 * Checks that mask indexes lead to region names within range, and that regions marked as preserved
 * count as not recompiled. The marks are kept by name outside the set, so they must be cleared or
 * they would affect later checks.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "blocksettings/blocksettings.h"
#include "blocksettings/dbcm_regions_state.h"

TEST(DbcmRegionsState, SizeMaskNamesAndPreservedRegions)
{
    DBCM_REGIONS set{0, {"rev.top", "rev.a", "rev.b"}};
    EXPECT_EQ(dbcm_regions_size(set), 3);
    EXPECT_EQ(dbcm_regions_get_mask_name(set, 1), "rev.a");
    // With three regions the valid indexes are 0 to 2.
    EXPECT_THROW(dbcm_regions_get_mask_name(set, 3), std::out_of_range);
    EXPECT_THROW(dbcm_regions_get_mask_name(set, -1), std::out_of_range);
    dbcm_regions_set_region_preserved("rev.b", true);
    EXPECT_TRUE(dbcm_regions_is_region_recompiled(set, 1));
    EXPECT_FALSE(dbcm_regions_is_region_recompiled(set, 2));
    dbcm_regions_set_region_preserved("rev.b", false);
    EXPECT_TRUE(dbcm_regions_is_region_recompiled(set, 2));
    dbcm_regions_set_region_preserved("rev.a", true);
    dbcm_regions_clear_preserved();
    EXPECT_TRUE(dbcm_regions_is_region_recompiled(set, 1));
}
