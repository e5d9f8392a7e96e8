/*
 * Stores iterations 1, 3 and 2 of one stage and checks that the latest-iteration and predecessor
 * lookups go by number, not by save order.
 */
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"

TEST(KdbPredecessors, LatestIterationAndPredecessorPerStage)
{
    kvfixtures::TEMP_PROJECT_DB db("rev");
    KDB_SERVICE &svc = db.service();
    // Iteration 3 is saved before 2, so a lookup that took the newest write would answer 2.
    for (const char *it : {"1", "3", "2"})
    {
        KDB_PATH path = db.block_path("blk", "synthesized");
        path.set_iteration(it);
        KDB_BASIC_STATE state;
        ASSERT_TRUE(state.save(&svc, path, nullptr));
    }
    // Only this other block has a placed state, so lookups for blk must not find it.
    KDB_PATH other = db.block_path("other", "placed");
    KDB_BASIC_STATE state;
    ASSERT_TRUE(state.save(&svc, other, nullptr));

    KDB_PATH probe = db.block_path("blk", "synthesized");
    probe.set_iteration("");
    EXPECT_EQ(svc.get_latest_iteration(probe), 3);
    probe.set_snapshot("placed");
    EXPECT_EQ(svc.get_latest_iteration(probe), -1);
    probe.set_snapshot("");
    EXPECT_EQ(svc.get_latest_iteration(probe), -1);

    const KDB_PATH at = db.block_path("blk", "final");
    EXPECT_EQ(svc.get_predecessor(at, "synthesized").to_string(), "/user/rev/blk/1.0/synthesized/3");
    EXPECT_TRUE(svc.get_predecessor(at, "placed").empty());
}
