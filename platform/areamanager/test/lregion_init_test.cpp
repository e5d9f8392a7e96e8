/*
 * Checks on the process-wide manager what initialize and destroy keep and what they drop.
 */
#include <gtest/gtest.h>

#include "areamanager/areamanager.h"

TEST(LregionInit, InitialiseKeepsTheExtentAndDestroyResetsTheRegions)
{
    LREGION::MANAGER::get().create_region("r1", false);
    // r1 exists before this call and is gone after it, so regions must be created after
    // initialize.
    LREGION::MANAGER::initialize(40, 30, nullptr, nullptr);
    EXPECT_TRUE(LREGION::MANAGER::is_initialized());
    EXPECT_EQ(LREGION::MANAGER::get_initialized_columns(), 40);
    EXPECT_EQ(LREGION::MANAGER::get_initialized_rows(), 30);
    EXPECT_EQ(LREGION::MANAGER::get().find_region("r1"), nullptr);
    LREGION::MANAGER::get().create_region("r2", false);
    LREGION::MANAGER::destroy();
    EXPECT_FALSE(LREGION::MANAGER::is_initialized());
    EXPECT_EQ(LREGION::MANAGER::get().find_region("r2"), nullptr);
}
