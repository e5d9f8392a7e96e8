#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_database_load_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "ioplacement/ioplacement.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"

namespace
{
std::vector<std::string> lines_with(const std::vector<std::string> &lines, const std::string &needle)
{
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (l.find(needle) != std::string::npos)
            out.push_back(l);
    return out;
}

kvfixtures::STORED_DESIGN three_partitions()
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 9;
    layout.snapshots = {"synthesized"};
    return layout;
}

const std::vector<std::string> k_blocks{"top", "root_partition", "part_1", "part_2"};

TEST(KhdDatabaseCommit, CommitAtTheNextSnapshotWritesEveryPartitionAndTheFlatBlock)
{
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    msg_clear_recorded();
    const int saves = kdb_get_state_save_count();
    ASSERT_TRUE(f.db().commit_design(false));
    // Three partitions and the flat block.
    EXPECT_EQ(kdb_get_state_save_count() - saves, 4);
    EXPECT_EQ(lines_with(kvtest::posted_lines(), "(20274)"),
              (std::vector<std::string>{"Info (20274): Successfully committed placed database."}));
    for (const std::string &block : k_blocks)
        EXPECT_TRUE(f.kdb().state_exists(f.state_path(block, "placed"))) << block;
}

TEST(KhdDatabaseCommit, ReadOnlyPartitionsAreNotRewritten)
{
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    // The loaded snapshot again: every partition stays read-only.
    f.db().set_current_snapshot(KHD_SNAPSHOT::SYNTHESIZED, false, false);
    const int saves = kdb_get_state_save_count();
    ASSERT_TRUE(f.db().commit_design(false));
    // Only the flat block is written.
    EXPECT_EQ(kdb_get_state_save_count() - saves, 1);
}

TEST(KhdDatabaseCommit, FailedSecondPartitionSaveFailsTheCommit)
{
    for (bool tell_gui : {false, true})
    {
        KHD_STORED_DESIGN_FIXTURE f(three_partitions());
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
        f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
        msg_clear_recorded();
        const int saves = kdb_get_state_save_count();
        kdb_fail_state_save(2);
        EXPECT_FALSE(f.db().commit_design(tell_gui));
        kdb_fail_state_save(0);
        EXPECT_TRUE(lines_with(kvtest::posted_lines(), "(20274)").empty());
        // The partition after the failing one is still committed; the flat
        // block is not saved.
        EXPECT_EQ(kdb_get_state_save_count() - saves, 3);
        // Nothing of the failed commit is announced valid (and so marked read-only).
        EXPECT_FALSE(f.kdb().is_state_read_only(f.state_path("root_partition", "placed")));
    }
}
TEST(KhdDatabaseCommit, TemporaryModelsAreDeletedFromTheStore)
{
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    KDB_PATH scratch = f.state_path("root_partition", "synthesized");
    scratch.set_model_name("scratch");
    FPP_PLACEMENT_STATE_MODEL stored;
    stored.set_bytes("scratch");
    ASSERT_TRUE(f.kdb().write_model(stored, scratch));
    ASSERT_TRUE(f.kdb().model_exists(scratch));

    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    auto *temp = new FPP_PLACEMENT_STATE_MODEL;
    temp->set_path(scratch);
    temp->get_header().set_trait(3);
    f.design->get_top_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(temp);
    ASSERT_TRUE(f.db().commit_design(false));
    EXPECT_FALSE(f.kdb().model_exists(scratch));
}
} // namespace
