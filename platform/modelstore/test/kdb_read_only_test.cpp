/*
 * Checks that the read-only mark can be set only once a state is stored, that it can be cleared
 * again, and that a marked state still loads.
 */
#include "modelstore/kdb_read_only.h"

#include <gtest/gtest.h>

#include "kvfixtures.h"

namespace
{
TEST(KdbReadOnly, MarkFollowsTheStoredState)
{
    kvfixtures::TEMP_PROJECT_DB db("top");
    KDB_SERVICE &service = db.service();
    // Levels count from 0, so 3 completes the path up to the version and 5 up to the iteration;
    // the snapshot between them is set by hand.
    KDB_PATH path = service.complete_path(KDB_PATH(service.get_vlnv("top")), 3);
    path.set_snapshot("final");
    path = service.complete_path(path, 5);

    // Nothing stored yet: nothing to mark.
    EXPECT_FALSE(kdb_set_read_only(service, path, true));
    EXPECT_FALSE(kdb_is_read_only(service, path));

    KDB_BASIC_STATE state;
    ASSERT_TRUE(state.save(&service, path));
    EXPECT_FALSE(kdb_is_read_only(service, path));
    EXPECT_TRUE(kdb_set_read_only(service, path, true));
    EXPECT_TRUE(kdb_is_read_only(service, path));
    // The state still loads with its mark beside it.
    KDB_BASIC_STATE loaded;
    EXPECT_TRUE(loaded.load(&service, path));
    EXPECT_TRUE(kdb_set_read_only(service, path, false));
    EXPECT_FALSE(kdb_is_read_only(service, path));
}

TEST(KdbReadOnly, PathsThatLeaveTheDatabaseAreRefused)
{
    kvfixtures::TEMP_PROJECT_DB db("top");
    KDB_PATH path(std::string("/user/top/../../x/final/1"));
    EXPECT_FALSE(kdb_set_read_only(db.service(), path, true));
}
} // namespace
