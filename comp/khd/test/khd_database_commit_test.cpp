#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include "khd_database_internal.h"
#include "khd_database_load_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "areamanager/areamanager.h"
#include "blocksettings/blocksettings.h"
#include "cpupool/cpupool.h"
#include "instancetree/instancetree.h"
#include "kpr_interface.h"
#include "ioplacement/ioplacement.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "portmapsetup/portmapsetup.h"
#include "portmapstore/portmapstore.h"
#include "switchreader/switchreader.h"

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

// The saves run beside each other, but each partition's lines come together
// and in tree order.
TEST(KhdDatabaseCommit, EachPartitionsLinesComeTogetherInTreeOrder)
{
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    msg_clear_recorded();
    ASSERT_TRUE(f.db().commit_design(false));
    std::vector<std::string> expected;
    for (const KHD_PARTITION &partition : f.design->get_top_partition().tree())
    {
        expected.push_back("Partition " + partition.get_hpath() + " is writeable");
        expected.push_back("Save database: ok");
    }
    std::vector<std::string> got;
    for (const std::string &line : kvtest::debug_lines("KHD"))
        if (line.rfind("Partition ", 0) == 0 || line.rfind("Save database", 0) == 0)
            got.push_back(line);
    EXPECT_EQ(got, expected);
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

// A commit that cannot take the database's write lock writes nothing: a
// link at the lock file's name refuses it with its error.
TEST(KhdDatabaseCommit, ACommitWithoutTheWriteLockIsRefused)
{
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    const std::filesystem::path db = f.kdb().get_folder();
    const std::filesystem::path elsewhere = db.parent_path() / "elsewhere";
    // The saves so far made the lock file.
    std::filesystem::remove(db / KDB_WRITE_LOCK_FILE);
    std::filesystem::create_symlink(elsewhere, db / KDB_WRITE_LOCK_FILE);
    msg_clear_recorded();
    const int saves = kdb_get_state_save_count();
    EXPECT_FALSE(f.db().commit_design(false));
    EXPECT_EQ(kdb_get_state_save_count(), saves);
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{
                  "Error (7974): Cannot write to the project database in the folder \"" + db.string() +
                  "\": its lock file \"" + (db / KDB_WRITE_LOCK_FILE).string() +
                  "\" is a symbolic link, not a regular file, and is not opened. Have it removed, then run this "
                  "step again."});
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

// Another user's link planted inside the store, at the revision's library
// folder, leading to a copy of it: the commit refuses, naming the link and
// why, and writes nothing where it leads.
TEST(KhdDatabaseCommit, ACommitThroughAnotherUsersLinkInTheStoreIsRefusedByName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root to make it";
    namespace fs = std::filesystem;
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    const fs::path library =
        fs::path(f.kdb().state_folder(f.state_path("root_partition", "synthesized"))).parent_path().parent_path()
            .parent_path().parent_path();
    const fs::path elsewhere = fs::path(f.kdb().get_folder()).parent_path() / "elsewhere";
    fs::rename(library, elsewhere);
    fs::create_symlink(elsewhere, library);
    ASSERT_EQ(::lchown(library.c_str(), 4242, 4242), 0);
    std::vector<std::string> before;
    for (const auto &e : fs::recursive_directory_iterator(elsewhere))
        before.push_back(e.path().string());
    std::sort(before.begin(), before.end());
    msg_clear_recorded();
    EXPECT_FALSE(f.db().commit_design(false));
    const std::vector<std::string> refused = lines_with(kvtest::posted_lines(), "(21905)");
    ASSERT_FALSE(refused.empty());
    for (const std::string &line : refused)
        EXPECT_NE(line.find("\": the link \"" + library.string() + "\" belongs to another user (uid 4242)."),
                  std::string::npos)
            << line;
    std::vector<std::string> after;
    for (const auto &e : fs::recursive_directory_iterator(elsewhere))
        after.push_back(e.path().string());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// Files a model "run" holding the text in every partition's state and the
// flat block's, so that a stored state tells which commit wrote it.
void mark_run(KHD_DESIGN &design, const std::string &text)
{
    auto mark = [&text](KDB_STATE &state) {
        auto *model = new KDB_OPAQUE_MODEL("run");
        model->set_bytes(text);
        static_cast<KDB_BASIC_STATE &>(state).put_model(model, "run");
    };
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
        mark(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    mark(*design.get_flat_state().get_kdb_state());
}

// Two runs commit one design at the same snapshot and iteration at once,
// the first paused just after its partitions' saves: the second waits for
// the first to end, then replaces it whole. Both answer true, and every
// block's stored state loads and is the second run's (not the second's
// partitions beside the first's flat block).
TEST(KhdDatabaseCommit, TwoCommitsOfOneDesignAtOnceTakeTurns)
{
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    // A forked child has only the forking thread: its commit must not hand
    // work to worker threads it lacks.
    const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
    kvtest::PAUSED_CHILD first([&](const std::function<void()> &pause) {
        mark_run(*f.design, "first");
        KHD_DATABASE_INTERNAL::set_write_hook([&](KHD_DATABASE_INTERNAL::WRITE_POINT point) {
            if (point == KHD_DATABASE_INTERNAL::WRITE_POINT::COMMIT_PARTITIONS_SAVED)
                pause();
        });
        return f.db().commit_design(false);
    });
    ASSERT_TRUE(first.paused());
    mark_run(*f.design, "second");
    EXPECT_TRUE(f.db().commit_design(false));
    EXPECT_TRUE(first.succeeded());

    for (const std::string &block : k_blocks)
    {
        KDB_BASIC_STATE state;
        ASSERT_TRUE(state.load(&f.kdb(), f.state_path(block, "placed"))) << block;
        const auto *run = dynamic_cast<const KDB_BYTES_CONTENT *>(state.get_model("run"));
        ASSERT_NE(run, nullptr) << block;
        EXPECT_EQ(run->get_bytes(), "second") << block;
    }
    f.db().unload_design();
    EXPECT_TRUE(f.load(KHD_SNAPSHOT::PLACED)) << testing::PrintToString(kvtest::posted_lines());
}

// The model files a stored state's header names that its folder lacks.
std::vector<std::string> missing_model_files(const KDB_SERVICE &kdb, const KDB_PATH &path)
{
    const std::filesystem::path folder = kdb.state_folder(path);
    std::vector<std::string> missing;
    std::istringstream header(kvtest::read_file(folder / "state.hdr"));
    for (std::string line; std::getline(header, line);)
    {
        std::istringstream words(line);
        std::string word, name, type, trait, bak, file;
        if (words >> word && word == "model" && words >> name >> type >> trait >> bak >> file &&
            !std::filesystem::exists(folder / file))
            missing.push_back(file);
    }
    return missing;
}

// A run commits the design at placed and stops after its partitions' saves;
// another run of the project meanwhile moves its design to placed, whose
// current-snapshot step removes every block's placed states, and commits.
// The second waits for the first's commit to end, saying so at once; the
// first, which checks what it left under the same hold of the lock, finds
// every block's state whole; afterwards every stored state names only files
// that exist and the design loads at placed.
TEST(KhdDatabaseCommit, ACurrentSnapshotStepWaitsForAnotherRunsCommit)
{
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
    const std::string folder = f.kdb().get_folder();
    kvtest::PAUSED_CHILD first([&](const std::function<void()> &pause) {
        if (!f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false))
            return false;
        KHD_DATABASE_INTERNAL::set_write_hook([&](KHD_DATABASE_INTERNAL::WRITE_POINT point) {
            if (point == KHD_DATABASE_INTERNAL::WRITE_POINT::COMMIT_PARTITIONS_SAVED)
                pause();
        });
        const KDB_WRITE_LOCK hold(folder);
        bool ok = hold.is_held() && f.db().commit_design(false);
        for (const std::string &block : k_blocks)
        {
            KDB_BASIC_STATE state;
            ok = ok && state.load(&f.kdb(), f.state_path(block, "placed"));
        }
        return ok;
    });
    ASSERT_TRUE(first.paused());
    msg_clear_recorded();
    EXPECT_TRUE(f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false));
    EXPECT_TRUE(msg_was_posted(IKDB_WAITING_FOR_LOCK));
    EXPECT_TRUE(f.db().commit_design(false));
    EXPECT_TRUE(first.succeeded());

    for (const KDB_PATH &path : f.kdb().list_states(KDB_PATH()))
    {
        EXPECT_EQ(missing_model_files(f.kdb(), path), std::vector<std::string>{}) << path;
        KDB_BASIC_STATE state;
        EXPECT_TRUE(state.load(&f.kdb(), path)) << path;
    }
    f.db().unload_design();
    EXPECT_TRUE(f.load(KHD_SNAPSHOT::PLACED)) << testing::PrintToString(kvtest::posted_lines());
}
} // namespace

namespace
{
KDB_BASIC_STATE &stored_state(KHD_PARTITION &partition)
{
    return static_cast<KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
}

KHD_PARTITION &partition_named(KHD_DESIGN &design, const std::string &block)
{
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
        if (partition.get_vlnv().get_name() == block)
            return partition;
    ADD_FAILURE() << block;
    return design.get_top_partition();
}

// A partition imported read-only whose stored state has no port map is
// written once, with the port map cut for it, and is read-only afterwards;
// the next commit leaves it alone.
TEST(KhdDatabaseCommit, ImportedReadOnlyPartitionWithoutPortMapIsRewrittenOnce)
{
    kvfixtures::STORED_DESIGN layout = three_partitions();
    layout.snapshots = {"placed"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
    KHD_PARTITION &part = partition_named(*f.design, "part_1");
    KDB_BASIC_STATE &state = stored_state(part);
    ASSERT_TRUE(KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(*part.get_state(KHD_PARTITION::s_unspecified)));
    state.set_imported(true);
    KDB_PATH port_map = state.get_path();
    port_map.set_model_name("u2b2_mapping");
    ASSERT_TRUE(f.kdb().delete_model(port_map));
    for (KDB_MODEL *model : state.get_models())
        if (model->get_name() == "u2b2_mapping")
        {
            ASSERT_TRUE(state.clear_models_by_filter("u2b2_mapping"));
            delete model;
            break;
        }

    int saves = kdb_get_state_save_count();
    ASSERT_TRUE(f.db().commit_design(false));
    // The partition and the flat block.
    EXPECT_EQ(kdb_get_state_save_count() - saves, 2);
    EXPECT_TRUE(f.kdb().model_exists(port_map));
    EXPECT_TRUE(KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(*part.get_state(KHD_PARTITION::s_unspecified)));

    saves = kdb_get_state_save_count();
    ASSERT_TRUE(f.db().commit_design(false));
    EXPECT_EQ(kdb_get_state_save_count() - saves, 1);
}

// The copy of the flat names as "base_assignments" goes only to the top
// partition of a design with a reconfigurable partition, and only for
// snapshots after synthesized.
TEST(KhdDatabaseCommit, BaseAssignmentsOnlyForTheTopOfAReconfigurableDesignAfterSynthesis)
{
    struct CASE
    {
        bool reconfigurable;
        KHD_SNAPSHOT::ENUM next;
        bool written;
    };
    for (const CASE &c : {CASE{true, KHD_SNAPSHOT::PLACED, true}, CASE{true, KHD_SNAPSHOT::SYNTHESIZED, false},
                          CASE{false, KHD_SNAPSHOT::PLACED, false}})
    {
        SCOPED_TRACE(testing::Message() << c.reconfigurable << " " << KHD_SNAPSHOT(c.next).to_string());
        KHD_STORED_DESIGN_FIXTURE f(three_partitions());
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
        if (c.reconfigurable)
        {
            HDB_INSTANCE_NAME &instance = *partition_named(*f.design, "part_1").get_instance_name();
            instance.set_bool_option(1821, true);
            // A reconfigurable partition has its place region.
            instance.set_string_option(1632, "region_1");
        }
        f.db().set_current_snapshot(c.next, false, false);
        // Committing synthesized again writes the partitions only when they
        // are writeable.
        for (KHD_PARTITION &partition : f.design->get_top_partition().tree())
            KHD_UTILS::set_read_only_status(stored_state(partition), false);
        ASSERT_TRUE(f.db().commit_design(false));
        for (const std::string &block : {std::string("root_partition"), std::string("part_1")})
        {
            KDB_PATH copy = stored_state(partition_named(*f.design, block)).get_path();
            copy.set_model_name("base_assignments");
            EXPECT_EQ(f.kdb().model_exists(copy), c.written && block == "root_partition") << block;
        }
    }
}

// The later revisions of a reconfigurable design check their assignments
// against the copy of the flat names: a commit that could not write it fails,
// naming the state's folder, and the snapshot is not completed.
TEST(KhdDatabaseCommit, ACommitThatCannotWriteTheBaseAssignmentsFails)
{
    KHD_STORED_DESIGN_FIXTURE f(three_partitions());
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
    HDB_INSTANCE_NAME &instance = *partition_named(*f.design, "part_1").get_instance_name();
    instance.set_bool_option(1821, true);
    instance.set_string_option(1632, "region_1");
    f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
    msg_clear_recorded();
    // The three partitions' saves, then the copy's.
    kdb_fail_state_save(4);
    EXPECT_FALSE(f.db().commit_design(false));
    kdb_fail_state_save(0);
    KDB_PATH copy = stored_state(partition_named(*f.design, "root_partition")).get_path();
    copy.set_model_name("base_assignments");
    EXPECT_FALSE(f.kdb().model_exists(copy));
    EXPECT_EQ(lines_with(kvtest::posted_lines(), "Error"),
              (std::vector<std::string>{"Error (21905): The Tavrin Korvane software is unable to write the file \"" +
                                        f.kdb().state_folder(copy) +
                                        "\": database file could not be read or written."}));
    EXPECT_TRUE(lines_with(kvtest::posted_lines(), "(20274)").empty());
    EXPECT_FALSE(f.kdb().state_exists(f.state_path("top", "placed")));
}

// Some model library moving a committed state's predecessor while its
// children are written breaks the chain of snapshots: an internal error,
// unless the check is switched off.
class PREDECESSOR_MOVER : public FPP_PLACEMENT_STATE_MODEL
{
public:
    explicit PREDECESSOR_MOVER(KDB_BASIC_STATE &victim) : m_victim(victim) {}
    bool write_bytes(std::string &out) const override
    {
        KDB_PATH moved = m_victim.get_predecessor();
        moved.set_iteration("9");
        m_victim.set_predecessor(moved);
        return FPP_PLACEMENT_STATE_MODEL::write_bytes(out);
    }

private:
    KDB_BASIC_STATE &m_victim;
};

TEST(KhdDatabaseCommit, APredecessorChangedDuringTheCommitIsAnInternalError)
{
    // The mover changes another partition's state from inside its own save;
    // the saves of one commit run side by side, so one thread keeps that
    // change ordered before the check reads it.
    PUT_PROCESSOR_MANAGER::initialize(1, 1);
    struct POOL_RESET
    {
        ~POOL_RESET() { PUT_PROCESSOR_MANAGER::shutdown(); }
    } pool_reset;
    for (bool check : {true, false})
    {
        KHD_STORED_DESIGN_FIXTURE f(three_partitions());
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
        f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
        KDB_BASIC_STATE &top = stored_state(f.design->get_top_partition());
        const std::string before = top.get_predecessor().to_string();
        auto *mover = new PREDECESSOR_MOVER(top);
        KDB_PATH path = stored_state(partition_named(*f.design, "part_2")).get_path();
        path.set_model_name("mover");
        mover->set_path(path);
        stored_state(partition_named(*f.design, "part_2")).put_model(mover);
        KDB_PATH after_path = top.get_predecessor();
        after_path.set_iteration("9");
        if (check)
        {
            EXPECT_EQ(kvtest::internal_error_of([&] { f.db().commit_design(false); }).expression,
                      "Check kdb state is changed from " + before + " to " + after_path.to_string() + " ");
        }
        else
        {
            cfg_set_value("check_kdb_state_is_unchanged", "off");
            EXPECT_TRUE(f.db().commit_design(false));
            cfg_clear_value("check_kdb_state_is_unchanged");
        }
    }
}
} // namespace

namespace
{
// The splitter data of a reconfigurable design is built by the first commit
// when the family asks for it and the region manager has a root region;
// later commits keep it. Other families never build it.
TEST(KhdDatabaseCommit, SplitterDataIsBuiltOnceForAReconfigurableDesignOfAFamilyThatNeedsIt)
{
    struct CASE
    {
        const char *family;
        const char *part;
    };
    for (const CASE &c : {CASE{"Pellish", "PLH040F1152C1"}, CASE{"Drovenal", "AUTO"}})
    {
        const std::string family = c.family;
        SCOPED_TRACE(family);
        kvfixtures::STORED_DESIGN layout = three_partitions();
        layout.family = family;
        layout.device = c.part;
        layout.snapshots = {"placed"};
        KHD_STORED_DESIGN_FIXTURE f(layout);
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
        HDB_INSTANCE_NAME &instance = *partition_named(*f.design, "part_1").get_instance_name();
        instance.set_bool_option(1821, true);
        instance.set_string_option(1632, "region_1");
        ASSERT_TRUE(LREGION::MANAGER::is_initialized());
        ASSERT_NE(LREGION::MANAGER::get().get_root_region_id(), -1);

        f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
        ASSERT_TRUE(f.db().commit_design(false));
        const KPR::SPLITTER_DATA *built = f.design->get_pr_interface().get_splitter_data();
        EXPECT_EQ(built != nullptr, family == "Pellish");
        ASSERT_TRUE(f.db().commit_design(false));
        EXPECT_EQ(f.design->get_pr_interface().get_splitter_data(), built);
    }
}
} // namespace

namespace
{
// The ids of the netlist's atoms; with below, of its black boxes' child
// netlists' atoms too. Black boxes and boundary ports are left out when
// with_boxes is off.
std::set<int32_t> atom_ids(const CDB_ATOM_NETLIST &netlist, bool below, bool with_boxes)
{
    std::set<int32_t> ids;
    for (const CDB_ATOM_NODE *atom : netlist.raw_nodes())
    {
        const int type = atom->get_atom_type();
        if (with_boxes || (type != CDB_ATOM_TYPE_BLACKBOX && type != CDB_ATOM_TYPE_BOUNDARY_PORT))
            ids.insert(atom->get_id());
        const CDB_ATOM_BLACKBOX *bb = atom->as_blackbox();
        if (below && bb != nullptr && bb->get_child_netlist() != nullptr)
            ids.merge(atom_ids(*bb->get_child_netlist(), true, with_boxes));
    }
    return ids;
}

// Each partition's stored mapping model holds the flat port map's entries and
// port values of the atoms at every level below it, and the configured
// locations of its own atoms only: a child partition's go into the child's.
TEST(KhdDatabaseCommit, EachPartitionStoresThePortMapAndLocationsOfItsAtoms)
{
    kvfixtures::STORED_DESIGN layout = three_partitions();
    layout.atoms = 30;
    layout.parents = {0, 1}; // part_2 inside part_1
    layout.snapshots = {"placed"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
    ASSERT_NE(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
    U2B2_PORT_MAP_DB &flat = *DBCM_BUNDLE_SINGLETON::get_bundle()->get_port_map_db();
    U2B2_CFG_DB_MANAGER *cfg = U2B2_CFG_DB_MANAGER::get_instance();
    ASSERT_NE(cfg, nullptr);
    const std::set<int32_t> all = atom_ids(f.design->get_top_partition().get_state(KHD_PARTITION::s_unspecified)->get_netlist(), true, true);
    ASSERT_GT(all.size(), 30u);
    cfg->set_atom_netlist_size(*all.rbegin() + 1);
    // Every other atom has an entry, a port value and a location; one entry
    // and one value belong to no atom of the design.
    for (const int32_t id : all)
    {
        if (id % 2 != 0)
            continue;
        flat.set_entry(id, {"t" + std::to_string(id), "p" + std::to_string(id), id + 1});
        flat.add_value({id, id % 4 == 0, 2, 1}, U2B2_PORT_MAP_TYPE_TIMING, id * 10);
        cfg->set_location(id, {id, 2, 3, 1});
    }
    flat.set_entry(*all.rbegin() + 7, {"t", "p", 0});
    flat.add_value({*all.rbegin() + 7, false, 0, 0}, U2B2_PORT_MAP_TYPE_TOP_LEVEL, 1);

    f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    ASSERT_TRUE(f.db().commit_design(false));
    for (const char *block : {"root_partition", "part_1", "part_2"})
    {
        SCOPED_TRACE(block);
        const CDB_ATOM_NETLIST &netlist =
            partition_named(*f.design, block).get_state(KHD_PARTITION::s_unspecified)->get_netlist();
        U2B2_PORT_MAP_DB ports;
        for (const int32_t id : atom_ids(netlist, true, true))
        {
            if (flat.entries().count(id) != 0)
                ports.set_entry(id, flat.entries().at(id));
        }
        for (const auto &[key, values] : flat.port_values())
        {
            if (ports.entries().count(key.first.atom_id) != 0)
                for (const int64_t v : values)
                    ports.add_value(key.first, static_cast<U2B2_PORT_MAP_TYPE_ENUM>(key.second), v);
        }
        U2B2_MAPPING_MODEL::LOC_MAP locs;
        for (const int32_t id : atom_ids(netlist, false, false))
            locs[id] = cfg->get_location(id, false);
        ASSERT_FALSE(ports.empty());

        KDB_BASIC_STATE stored;
        ASSERT_TRUE(stored.load(&f.kdb(), f.state_path(block, "routed")));
        const auto *model = kdb_model_cast_to<U2B2_MAPPING_MODEL>(stored.get_model(U2B2_MAPPING_MODEL::s_model_type_string));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->get_port_map(), ports);
        EXPECT_EQ(model->get_loc_map(), locs);
    }
}
} // namespace

namespace
{
// Every partition's atom names are flagged post-fitting by the commit, though
// each partition flags its own beside the others' work.
TEST(KhdDatabaseCommit, EveryPartitionsAtomNamesAreFlaggedPostFitting)
{
    kvfixtures::STORED_DESIGN layout = three_partitions();
    layout.typed_atoms = true;
    layout.atoms = 30;
    layout.snapshots = {"placed"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
    std::vector<HDB_INSTANCE_NAME *> names;
    for (const char *block : {"root_partition", "part_1", "part_2"})
    {
        KHD_STATE &state = *partition_named(*f.design, block).get_state(KHD_PARTITION::s_unspecified);
        names.push_back(state.get_hdb().get_root()->create_child("fitted"));
        state.get_netlist().raw_nodes().at(1)->set_instance_name(names.back());
        ASSERT_EQ(names.back()->get_flag().get_word(), 0u) << block;
    }
    f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    ASSERT_TRUE(f.db().commit_design(false));
    for (const HDB_INSTANCE_NAME *name : names)
        EXPECT_EQ(name->get_flag().get_word(), 0x4002000u) << name->get_short_hpath();
}
} // namespace
