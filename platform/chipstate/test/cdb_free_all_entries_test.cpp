/*
 * Attaches entries to two sections and expects a single free_all_db_entries call to leave both
 * without any, so each lookup answers null again.
 */
#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"

TEST(ChipstateEntries, FreeAllDetachesEverySection)
{
    auto a = HDB_NAMESPACE::create("a", "");
    auto b = HDB_NAMESPACE::create("b", "");
    CDB_CMP_ENTRY::attach_db_entries(a.get());
    CDB_CMP_ENTRY::attach_db_entries(b.get());
    CDB_CMP_ENTRY::free_all_db_entries();
    EXPECT_EQ(CDB_CMP_ENTRY::get_db_entries(a.get()), nullptr);
    EXPECT_EQ(CDB_CMP_ENTRY::get_db_entries(b.get()), nullptr);
}
