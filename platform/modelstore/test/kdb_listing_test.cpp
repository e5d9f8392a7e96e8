/*
 * Stores four states, two blocks with two snapshots each, and checks that listing to a given depth
 * folds them into distinct prefixes.
 */
#include <gtest/gtest.h>

#include "kvfixtures.h"
#include "modelstore/kdb_listing.h"

namespace
{
TEST(KdbListing, BlocksAtLevelTwoAndTheDesignBlock)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &service = db.service();
    for (const char *block : {"u1", "rev"})
        for (const char *snapshot : {"synthesized", "final"})
        {
            KDB_PATH path(service.get_vlnv(block));
            path.set_snapshot(snapshot);
            path.set_iteration("1");
            ASSERT_TRUE(kvfixtures::save_blob_state(service, path));
        }
    std::vector<std::string> names;
    for (const KDB_PATH &p : kdb_list_paths(service, KDB_PATH(), 2))
        names.push_back(p.to_string());
    EXPECT_EQ(names, (std::vector<std::string>{"/user/rev/rev", "/user/rev/u1"}));
    // Level 4 reaches the snapshot, so 2 blocks times 2 snapshots give 4 paths; a negative level
    // lists nothing.
    EXPECT_EQ(kdb_list_paths(service, KDB_PATH(), 4).size(), 4u);
    EXPECT_TRUE(kdb_list_paths(service, KDB_PATH(), -1).empty());
    EXPECT_EQ(kdb_get_design_block_name(service), "rev");
}
} // namespace
