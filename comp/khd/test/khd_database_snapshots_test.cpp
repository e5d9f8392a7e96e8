/*
 * Exercises how stored snapshots of a design are found, thrown away and replaced. A test describes
 * its store in a STORED_DESIGN layout, the fixture writes it out, and the calls under test go
 * through f.db() or the static KHD_DATABASE_UTILS functions. Results are mostly judged by reading
 * the store back with stored_snapshots, so they show what is really kept and not what the facade
 * believes. IPC mode, recorded messages, command line values and write marks live outside the
 * fixture, so tests set them just around the call they matter to and put them back.
 */
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fieldstore/fieldstore.h"
#include "instancetree/instancetree.h"
#include "khd_cli.h"
#include "khd_database_load_fixture.h"
#include "khd_database_model_utils_sys.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "kvtest.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_listing.h"
#include "modelstore/kdb_locks.h"
#include "stagecheck/stagecheck.h"

namespace
{
// The result is sorted by spelling, not by the order of the stages, so an expectation can list its
// names in any order.
std::set<std::string> names(const std::set<KHD_SNAPSHOT> &snapshots)
{
    std::set<std::string> out;
    for (KHD_SNAPSHOT s : snapshots)
        out.insert(s.c_str());
    return out;
}

// Only the snapshot name of each stored path is kept. Two iterations of one snapshot fall together
// into one entry, so this tells which snapshots exist but not how often they were written.
std::set<std::string> stored_snapshots(KDB_SERVICE &kdb, const std::string &block)
{
    std::set<std::string> out;
    for (const KDB_PATH &p : kdb.list_states(kdb.get_path(block)))
        out.insert(p.get_snapshot());
    return out;
}

// The cast is unchecked: the state must hold a KDB state and it must really be a KDB_BASIC_STATE.
// The reference is writable even though the KHD_STATE comes in as const.
KDB_BASIC_STATE &basic(const KHD_STATE &state)
{
    return static_cast<KDB_BASIC_STATE &>(*state.get_kdb_state());
}

TEST(KhdDatabaseSnapshots, LatestSuccessfulAndAvailableSnapshotsOfARevision)
{
    kvfixtures::STORED_DESIGN layout;
    // fastforward is stored as well to show that it does not count here: it is in none of the
    // answers expected below.
    layout.snapshots = {"synthesized", "final", "fastforward"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    // A later stage that did not complete, and a folder that names no snapshot.
    kvfixtures::STORED_DESIGN failed = layout;
    // Validity is set for a whole layout, so the incomplete snapshot needs a second write into the
    // same store. It adds placed beside the three snapshots already there.
    failed.snapshots = {"placed"};
    failed.validity = 1;
    ASSERT_TRUE(kvfixtures::write_stored_design(f.kdb(), failed));
    KDB_BASIC_STATE stray;
    stray.put_model(new HDB_MODEL(HDB_NAMESPACE::create("root", "top")), "names");
    ASSERT_TRUE(stray.save(&f.kdb(), f.state_path("top", "bogus")));

    // final is later than placed and did complete, so both questions get the same answer for now.
    EXPECT_EQ(KHD_DATABASE_UTILS::get_latest_snapshot(), KHD_SNAPSHOT::FINALIZED);
    EXPECT_EQ(KHD_DATABASE_UTILS::get_latest_successful_snapshot(), KHD_SNAPSHOT::FINALIZED);
    EXPECT_EQ(names(KHD_DATABASE_UTILS::get_available_snapshots(false)),
              (std::set<std::string>{"synthesized", "placed", "final"}));
    // Asking for successful snapshots only drops placed, the one written with the other validity.
    EXPECT_EQ(names(KHD_DATABASE_UTILS::get_available_snapshots(true)),
              (std::set<std::string>{"synthesized", "final"}));
    // The folder with the unknown name is passed over without a message.
    EXPECT_TRUE(msg_recorded().empty());

    // A snapshot being written is not listed.
    FSTATUS::set_write_in_progress(f.state_path("top", "final"), true);
    // With final hidden the two answers part: placed is the latest one left, but it did not
    // complete, so the successful one falls back to synthesized.
    EXPECT_EQ(KHD_DATABASE_UTILS::get_latest_snapshot(), KHD_SNAPSHOT::PLACED);
    EXPECT_EQ(KHD_DATABASE_UTILS::get_latest_successful_snapshot(), KHD_SNAPSHOT::SYNTHESIZED);
    // The mark was set through FSTATUS and not through the fixture, so the test takes it away
    // itself.
    FSTATUS::clear_write_marks();
}

// Runs the removal from three start points over a full set of six snapshots and checks both what
// stays in the store and the exact notices, including their order.
TEST(KhdDatabaseSnapshots, InvalidationDeletesFromTheStartPointAsTheRuleSays)
{
    // One start point with its outcome. The kept names and the notices together cover all six
    // stored snapshots.
    struct ROW
    {
        KHD_SNAPSHOT from;
        std::set<std::string> kept;
        std::string notices;
    };
    // A start at placed or retimed takes that snapshot and the later ones up to final, but
    // fastforward goes only when the start is before retimed. From retimed, for example, retimed
    // and final go while fastforward stays. A start at fastforward removes nothing but itself, so
    // final survives it.
    const std::vector<ROW> rows{
        {KHD_SNAPSHOT::PLACED, {"synthesized"},
         "snapshot_is_no_longer_valid -snapshot \"placed\"\nsnapshot_is_no_longer_valid -snapshot \"routed\"\n"
         "snapshot_is_no_longer_valid -snapshot \"retimed\"\nsnapshot_is_no_longer_valid -snapshot \"fastforward\"\n"
         "snapshot_is_no_longer_valid -snapshot \"final\"\n"},
        {KHD_SNAPSHOT::RETIMED, {"synthesized", "placed", "routed", "fastforward"},
         "snapshot_is_no_longer_valid -snapshot \"retimed\"\nsnapshot_is_no_longer_valid -snapshot \"final\"\n"},
        {KHD_SNAPSHOT::FASTFORWARD, {"synthesized", "placed", "routed", "retimed", "final"},
         "snapshot_is_no_longer_valid -snapshot \"fastforward\"\n"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.from.c_str());
        kvfixtures::STORED_DESIGN layout;
        layout.snapshots = {"synthesized", "placed", "routed", "retimed", "fastforward", "final"};
        // The call deletes from the store, so each row needs a freshly written one.
        KHD_STORED_DESIGN_FIXTURE f(layout);
        // The notices are expected on standard output in IPC mode. The mode is on just for this
        // call, and the capture starts after the design is written, so nothing but the removal's
        // own output is compared.
        msg_set_ipc_mode(true);
        testing::internal::CaptureStdout();
        f.db().invalidate_stale_snapshots(f.kdb().get_path("top"), row.from);
        const std::string out = testing::internal::GetCapturedStdout();
        msg_set_ipc_mode(false);
        EXPECT_EQ(stored_snapshots(f.kdb(), "top"), row.kept);
        EXPECT_EQ(out, row.notices);
    }

    // One snapshot only, on a copy of the path.
    kvfixtures::STORED_DESIGN layout;
    layout.snapshots = {"placed", "routed"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    // Kept in a const variable so that it can be checked after the call: the snapshot name must go
    // into the callee's own copy, not into the caller's path.
    const KDB_PATH path = f.kdb().get_path("top");
    f.db().invalidate_stale_snapshot(path, KHD_SNAPSHOT::PLACED);
    // Unlike the form above, this one leaves later snapshots alone, so routed stays although
    // placed before it is gone.
    EXPECT_EQ(stored_snapshots(f.kdb(), "top"), (std::set<std::string>{"routed"}));
    EXPECT_TRUE(path.get_snapshot().empty());
    // The start point is given by the snapshot argument alone. A path that already carries an
    // iteration breaks the precondition and raises the internal error.
    EXPECT_INTERNAL_ERROR(f.db().invalidate_stale_snapshots(f.state_path("top", "placed"), KHD_SNAPSHOT::PLACED),
                          "vlnv.get_iteration_str().empty()");
}

// Another run holds the database's write lock, and the wait is one try: a
// removal is refused with the lock's error and answers false; every
// snapshot stays, and none is told to be no longer valid. Once the lock is
// free, the same removal goes.
TEST(KhdDatabaseSnapshots, ARemovalTheWriteLockRefusesAnswersFalseAndKeepsTheSnapshots)
{
    struct ROW
    {
        const char *what;
        // Both ways of removing share one signature, so the same checks serve them, and the call
        // can be repeated on the same fixture once the lock is free.
        std::function<bool(KHD_STORED_DESIGN_FIXTURE &)> remove;
        std::set<std::string> kept_once_free;
    };
    const ROW rows[] = {
        {"from a snapshot on",
         [](KHD_STORED_DESIGN_FIXTURE &f) {
             return f.db().invalidate_stale_snapshots(f.kdb().get_path("top"), KHD_SNAPSHOT::PLACED);
         },
         {"synthesized"}},
        {"one snapshot",
         [](KHD_STORED_DESIGN_FIXTURE &f) {
             return f.db().invalidate_stale_snapshot(f.kdb().get_path("top"), KHD_SNAPSHOT::ROUTED);
         },
         {"synthesized", "placed"}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.what);
        kvfixtures::STORED_DESIGN layout;
        layout.snapshots = {"synthesized", "placed", "routed"};
        KHD_STORED_DESIGN_FIXTURE f(layout);
        // Starts as true so that the check for false can pass only through the answer of the call.
        // These three are declared outside the block because they are checked after the lock is
        // gone.
        bool removed = true;
        std::string out;
        std::string refused_line;
        {
            // Lives only to the end of this block, and that end frees the lock for the second try.
            const kvtest::WRITE_LOCK_HELD_ELSEWHERE other_run(f.kdb().get_folder());
            // Checked before IPC mode and the capture are switched on, so an early return here
            // leaves neither of them active.
            ASSERT_TRUE(other_run.is_held());
            refused_line = other_run.refused_line();
            // Messages from writing the design must not mix with the single error line expected
            // below.
            msg_clear_recorded();
            msg_set_ipc_mode(true);
            testing::internal::CaptureStdout();
            removed = row.remove(f);
            out = testing::internal::GetCapturedStdout();
            msg_set_ipc_mode(false);
        }
        EXPECT_FALSE(removed);
        EXPECT_EQ(out, "");
        // Read after the refusal and before the second try: a removal that deleted part of the
        // snapshots before it met the lock would show here.
        EXPECT_EQ(stored_snapshots(f.kdb(), "top"), (std::set<std::string>{"synthesized", "placed", "routed"}));
        EXPECT_EQ(kvtest::posted_error_lines(), std::vector<std::string>{refused_line});

        // The refusal must leave nothing behind that blocks a later removal on the same facade.
        EXPECT_TRUE(row.remove(f));
        EXPECT_EQ(stored_snapshots(f.kdb(), "top"), row.kept_once_free);
    }
}

TEST(KhdDatabaseSnapshots, SwitchOffKeepsEverySnapshotAndPrintsNoNotice)
{
    // The switch is read once per process: run in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child process and reports through its exit code, since expectations that fail
    // there would not reach the parent.
    const auto run = [] {
        size_t kept = 0;
        {
            // The inner block makes the fixture clean up its store before the exit, because
            // std::_Exit runs no destructors.
            kvfixtures::STORED_DESIGN layout;
            layout.snapshots = {"placed", "final"};
            KHD_STORED_DESIGN_FIXTURE f(layout);
            // Must come before the first invalidation in this process; a value set later would not
            // be seen.
            cfg_set_value("khd_disable_invalidate_stale_snapshots", "on");
            f.db().invalidate_stale_snapshots(f.kdb().get_path("top"), KHD_SNAPSHOT::PLACED);
            f.db().invalidate_stale_snapshot(f.kdb().get_path("top"), KHD_SNAPSHOT::FINALIZED);
            // Without the switch the first call alone would delete both placed and final, so a
            // count of 2 shows that neither call removed a snapshot.
            kept = stored_snapshots(f.kdb(), "top").size();
        }
        // Straight out: the child process's exit handlers are not under test.
        std::_Exit(kept == 2 ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// A design of two partitions loaded at synthesized, with an older placed snapshot still in the
// store. This is the starting point for changing the current snapshot.
struct CURRENT_SNAPSHOT_FIXTURE : KHD_STORED_DESIGN_FIXTURE
{
    CURRENT_SNAPSHOT_FIXTURE() : KHD_STORED_DESIGN_FIXTURE(layout())
    {
        // A field-store model kept with the loaded flat snapshot.
        auto *idb = new IDB_MODEL();
        // The model is written to the store before the load and freed here afterwards, so later
        // checks find it through the store and not through this pointer.
        idb->set_bytes("fields");
        EXPECT_TRUE(kdb().write_model(*idb, model_path("top", "synthesized", "idb")));
        delete idb;
        EXPECT_TRUE(load(KHD_SNAPSHOT::SYNTHESIZED));
        msg_clear_recorded();
    }
    // Static because it is called for the base class argument, before the fixture object exists.
    static kvfixtures::STORED_DESIGN layout()
    {
        kvfixtures::STORED_DESIGN s;
        s.partitions = 2;
        s.snapshots = {"synthesized", "placed"};
        return s;
    }
    KDB_PATH model_path(const std::string &block, const std::string &snapshot, const std::string &model)
    {
        KDB_PATH path = state_path(block, snapshot);
        path.set_model_name(model);
        return path;
    }
    // Gives one "name=ro" or "name=rw" entry for each partition, in tree order with the root
    // first.
    std::vector<std::string> read_only_flags()
    {
        std::vector<std::string> out;
        for (const KHD_PARTITION &p : design->get_top_partition().tree())
            out.push_back(p.get_partition_name() + "=" +
                          (KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(*p.get_state(KHD_PARTITION::s_unspecified))
                               ? "ro"
                               : "rw"));
        return out;
    }
    // The flat state comes first, then the partitions in tree order, each as "path <-
    // predecessor". One comparison thus covers where a state will be written and what it was
    // derived from.
    std::vector<std::string> paths()
    {
        std::vector<std::string> out{basic(design->get_flat_state()).get_path().to_string() + " <- " +
                                     basic(design->get_flat_state()).get_predecessor().to_string()};
        for (const KHD_PARTITION &p : design->get_top_partition().tree())
        {
            const KDB_BASIC_STATE &s = basic(*p.get_state(KHD_PARTITION::s_unspecified));
            out.push_back(s.get_path().to_string() + " <- " + s.get_predecessor().to_string());
        }
        return out;
    }
};

TEST(KhdDatabaseSnapshots, NewCurrentSnapshotGivesNewPathsPredecessorsAndCopies)
{
    CURRENT_SNAPSHOT_FIXTURE f;
    // The second argument is the one that selects the ECO behaviour tested further down; here it
    // is off.
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    EXPECT_EQ(f.db().get_current_snapshot(), KHD_SNAPSHOT::PLACED);
    EXPECT_EQ(f.read_only_flags(), (std::vector<std::string>{"root_partition=rw", "part_1=rw"}));
    // The stale placed snapshot went; the new writes start at iteration 1.
    EXPECT_EQ(f.paths(), (std::vector<std::string>{
                             "/user/top/top/1.0/placed/1 <- /user/top/top/1.0/synthesized/1",
                             "/user/top/root_partition/1.0/placed/1 <- /user/top/root_partition/1.0/synthesized/1",
                             "/user/top/part_1/1.0/placed/1 <- /user/top/part_1/1.0/synthesized/1"}));
    // Read from the store under placed, so the model must have been copied there by the change
    // itself; the test wrote it under synthesized only.
    std::unique_ptr<KDB_MODEL> copied(f.kdb().read_model(f.model_path("top", "placed", "idb")));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(dynamic_cast<KDB_BYTES_CONTENT &>(*copied).get_bytes(), "fields");
    // The field store has to work on the same KDB state as the flat block, otherwise its writes
    // would go elsewhere.
    EXPECT_EQ(IDB_DATABASE::get_kdb_state(), f.design->get_flat_state().get_kdb_state());
}

TEST(KhdDatabaseSnapshots, SameSnapshotKeepsPartitionsReadOnlyAndEcoMakesThemWriteable)
{
    CURRENT_SNAPSHOT_FIXTURE f;
    // Taken before the first change as the reference for both steps.
    const std::vector<std::string> loaded = f.paths();
    f.db().set_current_snapshot(KHD_SNAPSHOT::SYNTHESIZED, false, false);
    EXPECT_EQ(f.read_only_flags(), (std::vector<std::string>{"root_partition=ro", "part_1=ro"}));
    EXPECT_EQ(f.paths(), loaded);

    // With ECO on, the partitions become writable in place: paths and predecessors stay those of
    // synthesized, and the stored placed snapshot is not deleted as stale.
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, true, false);
    EXPECT_EQ(f.read_only_flags(), (std::vector<std::string>{"root_partition=rw", "part_1=rw"}));
    EXPECT_EQ(f.paths(), loaded);
    EXPECT_EQ(stored_snapshots(f.kdb(), "top"), (std::set<std::string>{"synthesized", "placed"}));
}

// Only the partitions the new snapshot rewrites turn writeable: one loaded at
// a later snapshot (preserved there) stays read-only at its loaded path.
TEST(KhdDatabaseSnapshots, APartitionPreservedAtALaterSnapshotStaysReadOnly)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 2;
    layout.snapshots = {"synthesized", "final"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    // The command line object is shared by the whole process. The value must be there before the
    // load and is cleared before the result is checked, so a failed load cannot leave it to later
    // tests.
    KHD_CLI::get().set("preserve", "part_1@final");
    const bool loaded = f.load(KHD_SNAPSHOT::SYNTHESIZED);
    KHD_CLI_IMPL::instance().clear();
    ASSERT_TRUE(loaded);
    KHD_PARTITION &child = *f.design->get_partition(std::string("top|u_1"));
    const KDB_PATH child_path = basic(*child.get_state(KHD_PARTITION::s_unspecified)).get_path();
    // Makes sure that the preserve request took effect; otherwise the checks below would be about
    // an ordinary partition.
    ASSERT_EQ(child_path.get_snapshot(), "final");

    // placed lies between the two loaded snapshots: the root comes from synthesized before it and
    // is rewritten, while part_1 comes from final after it and is kept.
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    std::vector<std::string> flags;
    for (const KHD_PARTITION &p : f.design->get_top_partition().tree())
        flags.push_back(p.get_partition_name() + "=" +
                        (KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(*p.get_state(KHD_PARTITION::s_unspecified))
                             ? "ro"
                             : "rw"));
    EXPECT_EQ(flags, (std::vector<std::string>{"root_partition=rw", "part_1=ro"}));
    EXPECT_EQ(basic(*child.get_state(KHD_PARTITION::s_unspecified)).get_path(), child_path);
    // The final snapshot of part_1 is later than placed, yet it must not be deleted as stale,
    // because the loaded partition still rests on it.
    EXPECT_EQ(stored_snapshots(f.kdb(), "part_1"), (std::set<std::string>{"synthesized", "final"}));
}
} // namespace
