/*
 * Checks that the value hdb_get_enable_pof reads starts true on a new name space and follows each
 * hdb_set_enable_pof call, off and on again.
 */
#include <gtest/gtest.h>

#include "instancetree/hdb_enable_pof.h"
#include "instancetree/instancetree.h"

TEST(HdbEnablePof, OnUntilABenchmarkingCompileTurnsItOff)
{
    const std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("rev", "rev");
    EXPECT_TRUE(hdb_get_enable_pof(*ns));
    hdb_set_enable_pof(*ns, false);
    EXPECT_FALSE(hdb_get_enable_pof(*ns));
    hdb_set_enable_pof(*ns, true);
    EXPECT_TRUE(hdb_get_enable_pof(*ns));
}
