/*
 * Checks that the static marks for block locations stored by clustering and by the placer can be
 * set and read back, starting from a reset because static state may carry over from an earlier
 * test in the same process.
 */
#include <gtest/gtest.h>

#include "atomutils/cut_rpt_atom_locations.h"

namespace
{
TEST(CutRptAtomLocations, MarksUntilReset)
{
    CUT_RPT_ATOM_LOCATIONS::reset();
    EXPECT_FALSE(CUT_RPT_ATOM_LOCATIONS::did_clustering_store_block_locations());
    EXPECT_FALSE(CUT_RPT_ATOM_LOCATIONS::did_placer_store_block_locations());
    CUT_RPT_ATOM_LOCATIONS::set_clustering_stored_block_locations(true);
    CUT_RPT_ATOM_LOCATIONS::set_placer_stored_block_locations();
    EXPECT_TRUE(CUT_RPT_ATOM_LOCATIONS::did_clustering_store_block_locations());
    EXPECT_TRUE(CUT_RPT_ATOM_LOCATIONS::did_placer_store_block_locations());
    CUT_RPT_ATOM_LOCATIONS::reset();
    EXPECT_FALSE(CUT_RPT_ATOM_LOCATIONS::did_placer_store_block_locations());
}
} // namespace
