/*
 * Checks the region number held for an instance name: -1 is the answer when none was set, after -1
 * is stored, and for a null name, where setting is also accepted and has no effect.
 */
#include <gtest/gtest.h>

#include "instancetree/hdb_region_numbers.h"
#include "instancetree/instancetree.h"

TEST(HdbRegionNumbers, SetReadAndForgottenWithTheNameSpace)
{
    const HDB_INSTANCE_NAME *kept = nullptr;
    {
        auto ns = HDB_NAMESPACE::create("top", "");
        HDB_INSTANCE_NAME *a = ns->get_root()->create_child("a");
        EXPECT_EQ(hdb_get_region_number(a), -1);
        hdb_set_region_number(a, 7);
        EXPECT_EQ(hdb_get_region_number(a), 7);
        hdb_set_region_number(a, -1);
        EXPECT_EQ(hdb_get_region_number(a), -1);
        hdb_set_region_number(a, 3);
        hdb_set_region_number(nullptr, 3);
        EXPECT_EQ(hdb_get_region_number(nullptr), -1);
        // The pointer outlives its instance. After this block it can serve only as a key to look
        // up and must not be dereferenced.
        kept = a;
    }
    // The name space is gone: its instances' numbers with it.
    EXPECT_EQ(hdb_get_region_number(kept), -1);
}
