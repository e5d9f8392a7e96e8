/*
 * Checks storing, looking up and forgetting sites.
 */
#include <gtest/gtest.h>

#include "sitestore/sitestore.h"

TEST(SiteStore, ResetForgetsEverySite)
{
    // The store is shared by the process, so the test starts empty and counts resets from here.
    PLACE_DB::reset();
    const int resets = PLACE_DB::get_reset_count();
    PLACE_DB::set_site(3, 17);
    EXPECT_EQ(PLACE_DB::get_site(3), 17);
    EXPECT_EQ(PLACE_DB::get_site(4), -1);
    EXPECT_EQ(PLACE_DB::size(), 1u);
    PLACE_DB::reset();
    EXPECT_EQ(PLACE_DB::size(), 0u);
    EXPECT_EQ(PLACE_DB::get_reset_count(), resets + 1);
}
