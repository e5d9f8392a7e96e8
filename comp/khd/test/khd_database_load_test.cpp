#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "interner/interner.h"
#include "khd_check_design_chain.h"
#include "khd_constraints_model.h"
#include "khd_database_impl.h"
#include "khd_database_load_fixture.h"
#include "khd_database_periphery_fixture.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_routing_split_fixture.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"
#include "portmapsetup/portmapsetup.h"
#include "switchreader/switchreader.h"

namespace
{
using LOAD_TYPE = KHD_DATABASE_UTILS::LOAD_TYPE;

std::vector<std::string> load_lines_with(const std::vector<std::string> &lines, const std::string &needle)
{
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (l.find(needle) != std::string::npos)
            out.push_back(l);
    return out;
}

// The top's final state with an empty constraints model: the load then writes the constraints it
// keeps after the load.
void store_empty_constraints(KHD_STORED_DESIGN_FIXTURE &f)
{
    KDB_PATH path = f.state_path("top", "final");
    path.set_model_name(CDB_CONSTRAINTS_MGR::get_model_name());
    std::unique_ptr<KDB_MODEL> model(f.kdb().create_model(path, KHD_CONSTRAINTS_MODEL_TYPE));
    ASSERT_NE(model, nullptr);
    dynamic_cast<KHD_CONSTRAINTS_MODEL &>(*model).set_db(new CDB_CONSTRAINTS_DB());
    ASSERT_TRUE(f.kdb().write_model(*model, path));
}

TEST(KhdDatabaseLoad, NormalLoadPostsItsMessagesAndNumbersAtomsInTreeOrder)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 9;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_TRUE(f.db().is_loaded());
    EXPECT_EQ(f.db().get_current_snapshot(), KHD_SNAPSHOT::FINALIZED);
    const std::vector<std::string> posted = kvtest::posted_lines();
    ASSERT_GE(posted.size(), 5u);
    EXPECT_EQ(posted.front(), "Info (16677): Loading final database.");
    EXPECT_EQ(load_lines_with(posted, "(16734)"),
              (std::vector<std::string>{"Info (16734): Loading \"final\" snapshot for partition \"root_partition\".",
                                        "Info (16734): Loading \"final\" snapshot for partition \"part_1\".",
                                        "Info (16734): Loading \"final\" snapshot for partition \"part_2\"."}));
    EXPECT_EQ(posted.back().rfind("Info (16678): Successfully loaded final database: elapsed time is ", 0), 0u)
        << posted.back();

    // Top first from 0, then each child continuing; black boxes point at the
    // children's netlists.
    std::vector<int32_t> ids;
    for (const KHD_PARTITION &p : f.design->get_top_partition().tree())
        for (const CDB_ATOM_NODE *atom : p.get_netlist().cnodes(CDB_TRAVERSE::LOCAL))
            ids.push_back(atom->get_id());
    std::vector<int32_t> expected(ids.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<int32_t>(i);
    EXPECT_EQ(ids, expected);
    const CDB_ATOM_NETLIST &top = f.design->get_top_partition().get_netlist();
    EXPECT_EQ(top.nodes(CDB_TRAVERSE::FLATTEN).size(), 9u);
}

// The partitions' netlists are numbered where they are read, ahead of their
// turns, from the id each turn is expected to start at. Whatever the threads,
// the ids end as the turns give them: each partition after the one before in
// tree order, also where a grandchild's turn comes between two children (the
// later child's expected ids then taken), and each atom found by its id. The
// constraints' targets are keyed by the stored ids (from 0 in each netlist).
TEST(KhdDatabaseLoad, NetlistsNumberedWhereReadEndWithTheIdsOfTheirTurns)
{
    struct CASE
    {
        const char *name;
        int partitions;
        std::vector<int> parents;
    };
    const std::vector<CASE> cases{{"children of the top", 4, {}},
                                  {"a grandchild between two children", 4, {0, 1, 0}},
                                  {"a chain below the first child", 5, {0, 1, 2, 0}}};
    kvtest::TEMP_DIR cwd;
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    for (const CASE &c : cases)
    {
        for (const size_t threads : {size_t{1}, size_t{4}})
        {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            kvfixtures::STORED_DESIGN layout;
            layout.partitions = c.partitions;
            layout.parents = c.parents;
            layout.atoms = 40 * c.partitions;
            KHD_STORED_DESIGN_FIXTURE f(layout);
            ASSERT_NO_FATAL_FAILURE(store_empty_constraints(f));
            {
                const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
                ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED)) << testing::PrintToString(kvtest::posted_lines());
            }
            const auto &targets = KHD_DATABASE_UTILS_TEST_ACCESS::impl(f.db()).m_atom_target_map;
            int32_t next = 0;
            size_t atoms = 0;
            for (const KHD_PARTITION &p : f.design->get_top_partition().tree())
            {
                const CDB_ATOM_NETLIST &netlist = p.get_netlist();
                const KSYM_SCOPED_SYMBOL<DESIGN_NS> symbol(p.get_partition_name());
                uint32_t stored = 0;
                for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::LOCAL))
                {
                    EXPECT_EQ(atom->get_id(), next) << p.get_partition_name();
                    EXPECT_EQ(netlist.get_atom(next++), atom) << p.get_partition_name();
                    const auto it = targets.find(std::make_pair(symbol, stored++));
                    EXPECT_TRUE(it != targets.end() && it->second == atom) << p.get_partition_name();
                }
                atoms += netlist.size();
            }
            // A black box for each child besides.
            EXPECT_EQ(atoms, static_cast<size_t>(layout.atoms + layout.partitions - 1));
            EXPECT_EQ(CDB_ATOM_NODE::s_next_id.load(), next);
            EXPECT_EQ(targets.size(), atoms);
        }
    }
    std::filesystem::current_path(old_cwd);
}
} // namespace

namespace
{
// A loaded design prints its predecessors and, on request, its statistics.
TEST(KhdDatabaseLoad, ALoadedDesignPrintsItsPredecessorsAndRequestedStatistics)
{
    struct CASE
    {
        const char *hdb_stat;
        const char *u2b2_stat;
        size_t hdb_lines;
        size_t u2b2_lines;
    };
    for (const CASE &c : {CASE{"off", "off", 0, 0}, CASE{"on", "off", 1, 0}, CASE{"off", "on", 0, 2}})
    {
        SCOPED_TRACE(std::string("hdb_dump_stat ") + c.hdb_stat + ", u2b2_dump_stat " + c.u2b2_stat);
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 2;
        layout.snapshots = {"placed"};
        KHD_STORED_DESIGN_FIXTURE f(layout);
        cfg_set_value("hdb_dump_stat", c.hdb_stat);
        cfg_set_value("u2b2_dump_stat", c.u2b2_stat);
        const bool loaded = f.load(KHD_SNAPSHOT::PLACED);
        cfg_clear_value("hdb_dump_stat");
        cfg_clear_value("u2b2_dump_stat");
        ASSERT_TRUE(loaded);
        const std::vector<std::string> lines = kvtest::debug_lines("KHD");
        KDB_PATH flat = f.state_path("top", "placed");
        EXPECT_EQ(load_lines_with(lines, "Outputting predecessors"),
                  std::vector<std::string>{"Outputting predecessors at stage khd_database_load using path " +
                                           flat.to_string()});
        EXPECT_EQ(load_lines_with(lines, "  khd_database_load placed predecessor is ").size(), 1u);
        EXPECT_EQ(load_lines_with(lines, "HDB STATS ... (after load_design)").size(), c.hdb_lines);
        EXPECT_EQ(load_lines_with(lines, "==== U2B2 Stats for partition").size(), c.u2b2_lines);
    }
}

TEST(KhdDatabaseLoad, PartCheckTakesAutoInAnyCaseAndRefusesAnUnknownPart)
{
    for (const char *device : {"AUTO", "auto", "Auto"})
    {
        kvfixtures::STORED_DESIGN layout;
        layout.device = device;
        KHD_STORED_DESIGN_FIXTURE f(layout);
        EXPECT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED)) << device;
    }
    kvfixtures::STORED_DESIGN layout;
    layout.device = "NOPART99";
    KHD_STORED_DESIGN_FIXTURE f(layout);
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_FALSE(f.db().is_loaded());
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{"Info (16677): Loading final database.",
                                                                "Error (14959): Device part \"NOPART99\" is invalid."}));
}

TEST(KhdDatabaseLoad, MissingChipDatabaseNamesTheStageToRerun)
{
    const std::vector<std::pair<std::string, std::string>> rows{
        {"final", "Error (16546): Cannot load final database - ensure all earlier stages of the compiler have "
                  "completed."},
        {"fastforward", "Error (20275): Cannot load fastforward database - ensure that the "
                        "ENABLE_INTERMEDIATE_SNAPSHOTS KSF assignment is enabled."},
    };
    for (const auto &[snapshot, line] : rows)
    {
        kvfixtures::STORED_DESIGN layout;
        layout.snapshots = {snapshot};
        layout.with_chip_model = false;
        KHD_STORED_DESIGN_FIXTURE f(layout);
        KHD_SNAPSHOT s;
        s.set_from_string(snapshot);
        EXPECT_FALSE(f.load(s));
        EXPECT_EQ(kvtest::posted_lines().back(), line);
        // A light load never asks for the chip database.
        KHD_ROOT::get().destroy_design("");
        f.design = KHD_ROOT::get().create_design("");
        EXPECT_TRUE(f.load(s, LOAD_TYPE::LIGHT));
    }
}

TEST(KhdDatabaseLoad, LightAndFlatOnlyLoadsSkipTheirSteps)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 2;
    layout.with_chip_model = false;
    {
        KHD_STORED_DESIGN_FIXTURE f(layout);
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED, LOAD_TYPE::GUI_FLAT_ONLY));
        EXPECT_EQ(f.design->get_partition_count(), 1);
        EXPECT_FALSE(f.design->get_top_partition().get_state(KHD_PARTITION::s_unspecified)->has_hdb());
        const std::vector<std::string> posted = kvtest::posted_lines();
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted.back().rfind("Info (16678): Successfully loaded final database", 0), 0u);
    }
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED, LOAD_TYPE::LIGHT));
    EXPECT_EQ(f.design->get_partition_count(), 2);
    // No current snapshot was set: the loaded paths stay as stored.
    for (const KHD_PARTITION &p : f.design->get_top_partition().tree())
        EXPECT_EQ(p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path().get_snapshot(), "final");
}

TEST(KhdDatabaseLoad, PartitionWithoutItsNetlistFailsItsLoad)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.without_netlist = {1};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_FALSE(f.db().is_loaded());
    const std::vector<std::string> posted = kvtest::posted_lines();
    EXPECT_EQ(load_lines_with(posted, "(16546)"),
              (std::vector<std::string>{"Error (16546): Cannot load final database - ensure all earlier stages of "
                                        "the compiler have completed."}));
    // Its sibling still loaded.
    EXPECT_EQ(load_lines_with(posted, "part_2").size(), 1u);
}

TEST(KhdDatabaseLoad, MissingBlockConfigurationFailsAndItsUnloadReleasesTheSharedObjects)
{
    kvfixtures::STORED_DESIGN layout;
    layout.with_config_model = false;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    const std::vector<std::string> refused{"Info (16677): Loading final database.",
                                           "Error (16546): Cannot load final database - ensure all earlier stages of "
                                           "the compiler have completed."};
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_EQ(kvtest::posted_lines(), refused);
    f.db().unload_design();
    EXPECT_EQ(DBCM_DB_MANAGER::get_instance(), nullptr);
    EXPECT_EQ(DBCM_BUNDLE_SINGLETON::get_bundle(), nullptr);
    EXPECT_EQ(U2B2_CFG_DB_MANAGER::get_instance(), nullptr);
    // The next design's load meets the same refusal, not the first load's
    // leftovers.
    KHD_ROOT::get().destroy_design("");
    f.design = KHD_ROOT::get().create_design("");
    msg_clear_recorded();
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_EQ(kvtest::posted_lines(), refused);
}

// The part's power-down file that is there but cannot be read fails the
// load with its name, whether the snapshot needs the stored configuration
// (final) or not (synthesized).
TEST(KhdDatabaseLoad, PowerDownFileThatCannotBeReadFailsTheLoadNamed)
{
    struct ROW
    {
        KHD_SNAPSHOT::ENUM snapshot;
        const char *refusal;
    };
    const ROW rows[] = {
        {KHD_SNAPSHOT::FINALIZED,
         "Error (16546): Cannot load final database - ensure all earlier stages of the compiler have completed."},
        {KHD_SNAPSHOT::SYNTHESIZED, "Error (20275): Cannot load synthesized database - ensure that the "
                                    "ENABLE_INTERMEDIATE_SNAPSHOTS KSF assignment is enabled."},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.refusal);
        kvfixtures::STORED_DESIGN layout;
        layout.fitted_part = "DRV16F672C6";
        layout.snapshots = {"synthesized", "final"};
        KHD_STORED_DESIGN_FIXTURE f(layout);
        kvtest::TEMP_DIR folder;
        const std::string file = (folder.path() / (std::to_string(DEV_PART_DRV16F672C6) + ".pdb")).string();
        std::filesystem::create_directory(file);
        DBCM_POWERDOWN_DB::set_data_folder(folder.str());
        EXPECT_FALSE(f.load(row.snapshot));
        DBCM_POWERDOWN_DB::set_data_folder("");
        const std::vector<std::string> posted = kvtest::posted_lines();
        const std::vector<std::string> tail{"Error (21906): The Tavrin Korvane software is unable to read a file: \"" +
                                                file + "\" is not a regular file.",
                                            row.refusal};
        ASSERT_GE(posted.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(posted.end() - 2, posted.end()), tail) << testing::PrintToString(posted);
        f.db().unload_design();
    }
}

TEST(KhdDatabaseLoad, IncompleteNamesFailUnlessTheLoadKeepsFailures)
{
    kvfixtures::STORED_DESIGN layout;
    layout.names_complete = false;
    {
        KHD_STORED_DESIGN_FIXTURE f(layout);
        EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));
        EXPECT_EQ(load_lines_with(kvtest::posted_lines(), "(16688)"),
                  (std::vector<std::string>{"Error (16688): The \"final\" snapshot of partition \"|\" was not generated "
                                            "successfully because an earlier stage of the compiler failed.  Resolve "
                                            "the error and re-run the earlier stages of the compiler before "
                                            "proceeding."}));
    }
    KHD_STORED_DESIGN_FIXTURE f(layout);
    KHD_DATABASE_UTILS::LOAD_SETTING keep;
    keep.keep_load_on_check_failure = true;
    EXPECT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED, LOAD_TYPE::NORMAL, keep));
}

// A step appended to the load chain for one scope: it records what the load
// ran the chain with and answers `answer`.
struct RECORDING_LOAD_STEP
{
    explicit RECORDING_LOAD_STEP(bool answer, std::function<void()> also = {})
    {
        khd_load_check_chain_test_steps().push_back(
            {100, "recording_step", [this, answer, also](KHD_CHECK_CONTEXT &c) {
                 errors_as_warnings.push_back(c.errors_as_warnings);
                 if (also)
                     also();
                 return answer;
             }});
    }
    ~RECORDING_LOAD_STEP() { khd_load_check_chain_test_steps().clear(); }
    std::vector<bool> errors_as_warnings;
};

TEST(KhdDatabaseLoad, AKeptLoadRunsItsChecksWithErrorsAsWarnings)
{
    // A load kept whatever the checks find posts their errors as warnings;
    // otherwise a failed check fails the load.
    for (const bool keep : {false, true})
    {
        KHD_STORED_DESIGN_FIXTURE f;
        RECORDING_LOAD_STEP failing(false);
        KHD_DATABASE_UTILS::LOAD_SETTING setting;
        setting.keep_load_on_check_failure = keep;
        EXPECT_EQ(f.load(KHD_SNAPSHOT::FINALIZED, LOAD_TYPE::NORMAL, setting), keep);
        EXPECT_EQ(failing.errors_as_warnings, std::vector<bool>{keep}) << keep;
    }
}

// In a child process, since the clone switch is read once per process: true
// when the load passed and the clone step had run when the checks ran.
bool clones_moved_before_checks()
{
    KHD_SCOPED_INI reuse("khd_reuse_kdb_for_clone_partition", "on");
    KHD_STORED_DESIGN_FIXTURE f;
    bool moved_before = false;
    RECORDING_LOAD_STEP step(true, [&moved_before] {
        for (const std::string &line : kvtest::debug_lines("KHD"))
            moved_before = moved_before || line.rfind("Partition Check: Summary:", 0) == 0;
    });
    return f.load(KHD_SNAPSHOT::FINALIZED) && step.errors_as_warnings.size() == 1 && moved_before;
}

TEST(KhdDatabaseLoad, ClonesAreMovedBeforeTheChecksRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(clones_moved_before_checks() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// In a child process, as above: the exit code tells whether the load passed
// (bit 0 clear) and whether its clone step ran (bit 1).
int clone_step_of_a_load(bool switch_on)
{
    KHD_SCOPED_INI reuse("khd_reuse_kdb_for_clone_partition", switch_on ? "on" : "off");
    KHD_STORED_DESIGN_FIXTURE f;
    const bool loaded = f.load(KHD_SNAPSHOT::FINALIZED);
    bool ran = false;
    for (const std::string &line : kvtest::debug_lines("KHD"))
        ran = ran || line.rfind("Partition Check: Summary:", 0) == 0;
    return (loaded ? 0 : 1) | (ran ? 2 : 0);
}

// The load moves clones only when the switch asks for it.
TEST(KhdDatabaseLoad, TheCloneStepRunsExactlyWhenTheSwitchIsOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool on : {false, true})
        EXPECT_EXIT(std::exit(clone_step_of_a_load(on)), ::testing::ExitedWithCode(on ? 2 : 0), "") << on;
}

TEST(KhdDatabaseLoad, PreserveSdcSwitchClearsEveryPartitionsFlag)
{
    const std::string line = "preserve_sdc disabled for via INI khd_disable_preserve_sdc. WARNING: This option is "
                             "sticky - will propagate to subsequent snapshots";
    for (const LOAD_TYPE type : {LOAD_TYPE::NORMAL, LOAD_TYPE::LIGHT})
    {
        for (const bool on : {false, true})
        {
            KHD_SCOPED_INI preserve("khd_kis_disable_preserve_sdc", on ? "on" : "off");
            kvfixtures::STORED_DESIGN layout;
            layout.partitions = 3;
            KHD_STORED_DESIGN_FIXTURE f(layout);
            ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED, type));
            EXPECT_EQ(kvtest::has_debug_line("KHD", line), on);
            for (KHD_PARTITION &p : f.design->get_top_partition().tree())
                EXPECT_FALSE(dynamic_cast<KDB_BASIC_STATE &>(*p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
                                 .get_sdc_preserved());
        }
    }
}

TEST(KhdDatabaseLoad, ARefusedSecondLoadChangesNothing)
{
    KHD_STORED_DESIGN_FIXTURE f;
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::NONE));
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    msg_clear_recorded();
    EXPECT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED, LOAD_TYPE::LIGHT));
    EXPECT_TRUE(msg_recorded().empty());
    EXPECT_EQ(f.db().get_current_snapshot(), KHD_SNAPSHOT::FINALIZED);
    EXPECT_TRUE(KHD_DATABASE_UTILS_TEST_ACCESS::impl(f.db()).m_side_effects);
}

TEST(KhdDatabaseLoad, ConstraintsAfterLoadGoToTheFirstFreeFileNeverOverwritingOne)
{
    kvtest::TEMP_DIR cwd;
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    kvtest::write_file(cwd.path() / "_cdb_constraints_after_load_0", "someone else's\n");
    {
        KHD_STORED_DESIGN_FIXTURE f;
        ASSERT_NO_FATAL_FAILURE(store_empty_constraints(f));
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
        KHD_ROOT::get().destroy_design("");
        f.design = KHD_ROOT::get().create_design("");
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    }
    std::filesystem::current_path(old_cwd);
    EXPECT_EQ(kvtest::read_file(cwd.path() / "_cdb_constraints_after_load_0"), "someone else's\n");
    EXPECT_TRUE(std::filesystem::exists(cwd.path() / "_cdb_constraints_after_load_1"));
    EXPECT_TRUE(std::filesystem::exists(cwd.path() / "_cdb_constraints_after_load_2"));
    EXPECT_FALSE(std::filesystem::exists(cwd.path() / "_cdb_constraints_after_load_3"));
}
} // namespace

namespace
{
TEST(KhdDatabaseLoad, FamilyComesFromTheSettingsWhenTheChipNamesNone)
{
    kvfixtures::STORED_DESIGN layout;
    layout.chip_without_family = true;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    const CDB_CHIP_DB_ENTRY *entry = f.design->get_flat_state().get_chip_db();
    EXPECT_EQ(entry->get_base_family_enum(), DEV_FAMILY_DROVENAL);
    EXPECT_EQ(entry->get_user_family(), DEV_FAMILY_DROVENAL);
    EXPECT_EQ(KHD_DATABASE_UTILS_TEST_ACCESS::impl(f.db()).m_family, static_cast<int>(DEV_FAMILY_DROVENAL));
}
} // namespace

namespace
{
TEST(KhdDatabaseLoad, AnExceptionOfTheSpawnedTaskReachesTheCaller)
{
    EXPECT_THROW(
        {
            try
            {
                KHD_DATABASE_UTILS::IMPL::run_beside([] { throw std::runtime_error("port map"); },
                                                     [] { return true; });
            }
            catch (const std::runtime_error &e)
            {
                EXPECT_STREQ(e.what(), "port map");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(KHD_DATABASE_UTILS::IMPL::run_beside([] {}, []() -> bool { throw std::logic_error("routing"); }),
                 std::logic_error);
    bool spawned_ran = false;
    EXPECT_FALSE(KHD_DATABASE_UTILS::IMPL::run_beside([&] { spawned_ran = true; }, [] { return false; }));
    EXPECT_TRUE(spawned_ran);
}

// What this thread wrote before reaches the spawned task, and what the task
// wrote reaches this thread after the wait. The inline side holds on until the
// task has started, so that a worker, not this thread, runs it; under the
// thread sanitizer this fails if the hand-over is not seen.
TEST(KhdDatabaseLoad, RunBesideHandsItsDataToTheTaskAndBack)
{
    for (int round = 0; round < 20; ++round)
    {
        std::vector<int> handed(256, round);
        std::atomic<bool> started{false};
        std::thread::id ran_on;
        EXPECT_TRUE(KHD_DATABASE_UTILS::IMPL::run_beside(
            [&] {
                started.store(true);
                ran_on = std::this_thread::get_id();
                for (int &value : handed)
                    value += 1;
            },
            [&] {
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (!started.load() && std::chrono::steady_clock::now() < give_up)
                    std::this_thread::yield();
                return true;
            }));
        EXPECT_EQ(std::count(handed.begin(), handed.end(), round + 1), 256);
        EXPECT_NE(ran_on, std::thread::id());
    }
}
} // namespace

namespace
{
// Every index runs once, on whatever thread; an exception of one reaches the
// caller.
TEST(KhdDatabaseLoad, RunEachRunsEveryIndexOnceAndPassesAnExceptionOn)
{
    for (size_t count : {size_t(0), size_t(1), size_t(7)})
    {
        std::vector<std::atomic<int>> runs(count);
        KHD_DATABASE_UTILS::IMPL::run_each(count, [&runs](size_t i) { runs[i].fetch_add(1); });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << i;
    }
    EXPECT_THROW(KHD_DATABASE_UTILS::IMPL::run_each(5,
                                                    [](size_t i) {
                                                        if (i == 3)
                                                            throw std::runtime_error("read");
                                                    }),
                 std::runtime_error);
}

// The prologue runs on this thread before any ordered part, while the
// helpers may already run ready parts that do not need it; those that do
// wait for it. Its exception reaches the caller once the helpers are done.
TEST(KhdDatabaseLoad, RunReadyInOrderRunsItsPrologueOnThisThreadFirst)
{
    for (int round = 0; round < 20; ++round)
    {
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> made{false};
        std::vector<int> seen(6, -1);
        std::vector<size_t> order;
        std::thread::id prologue_on;
        KHD_DATABASE_UTILS::IMPL::run_ready_in_order(
            seen.size(),
            [&](size_t i) {
                if (i == 0)
                    return;
                made.wait(false);
                seen[i] = static_cast<int>(i) * 2;
            },
            [&](size_t i) {
                EXPECT_TRUE(made.load());
                order.push_back(i);
            },
            [&] {
                prologue_on = std::this_thread::get_id();
                made.store(true);
                made.notify_all();
            });
        EXPECT_EQ(prologue_on, caller);
        EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], static_cast<int>(i) * 2) << i;
    }
    std::atomic<bool> opened{false};
    bool ordered = false;
    EXPECT_THROW(KHD_DATABASE_UTILS::IMPL::run_ready_in_order(
                     4, [&](size_t) { opened.wait(false); }, [&](size_t) { ordered = true; },
                     [&] {
                         opened.store(true);
                         opened.notify_all();
                         throw std::runtime_error("choice");
                     }),
                 std::runtime_error);
    EXPECT_FALSE(ordered);
    int prologues = 0;
    KHD_DATABASE_UTILS::IMPL::run_ready_in_order(
        0, [](size_t) {}, [](size_t) {}, [&] { ++prologues; });
    EXPECT_EQ(prologues, 1);
}

// The load's check of the cache models stored with a partition sees a
// child's models as its read listed them.
TEST(KhdDatabaseLoad, ACacheModelOutsideTheWhiteListFailsTheLoad)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 12;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    KDB_PATH path = f.state_path("part_2", "final");
    path.set_model_name("other");
    KDB_OPAQUE_MODEL model("HSD");
    model.get_header().set_trait(2);
    ASSERT_TRUE(f.kdb().write_model(model, path));
    EXPECT_INTERNAL_ERROR(f.load(KHD_SNAPSHOT::FINALIZED),
                          "Model other type HSD at " + path.to_string() +
                              " was not in the white list of cache models that can be in a partition");
}

// The children's states are read beside each other, but what each posts comes
// in tree order: a child whose stored state is damaged fails its load right
// after its own announcement, and the next child is still announced after it.
TEST(KhdDatabaseLoad, ChildrenReadTogetherPostTheirMessagesInTreeOrder)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 4;
    layout.atoms = 16;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    // A cut model file of part_2: its size no longer matches its header.
    const std::filesystem::path folder = f.kdb().state_folder(f.state_path("part_2", "final"));
    bool cut = false;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (!cut && !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
        {
            std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) / 2);
            cut = true;
        }
    }
    ASSERT_TRUE(cut);
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));

    std::vector<std::string> expected;
    auto rendered = [&expected](MSG_POST *msg) {
        expected.push_back(msg_format_line(msg->get_type(), msg->get_id(), msg->get_text()));
        delete msg;
    };
    for (const char *partition : {"root_partition", "part_1", "part_2"})
        rendered(new_IKHD_LOADED_PARTITION_FROM_SNAPSHOT("final", partition));
    rendered(new_EKHD_CANNOT_LOAD_PARTITION_STATE("part_2", "final"));
    rendered(new_IKHD_LOADED_PARTITION_FROM_SNAPSHOT("final", "part_3"));
    EXPECT_EQ(kvtest::posted_error_lines({16734}), expected);
}
} // namespace

namespace
{
// Cuts the stored file of one model of a block's state to half its size.
bool cut_model_file(KHD_STORED_DESIGN_FIXTURE &f, const std::string &block, const std::string &model)
{
    const std::filesystem::path folder = f.kdb().state_folder(f.state_path(block, "final"));
    for (const auto &entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().filename().string().find("." + model + ".") == std::string::npos)
            continue;
        std::filesystem::resize_file(entry.path(), std::filesystem::file_size(entry.path()) / 2);
        return true;
    }
    return false;
}

// A partition's snapshot choice reads the headers of its stored snapshots
// from the latest down to the stage's; its state is then read from the header
// of the snapshot chosen, not from the first one the choice read: the final
// states of the top and part_2, each with a model file cut, are never read at
// routed.
TEST(KhdDatabaseLoad, APartitionsStateIsReadAtTheSnapshotItsChoiceReadTheHeaderOf)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 4;
    layout.atoms = 16;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    const std::string routed = KHD_SNAPSHOT(KHD_SNAPSHOT::ROUTED).to_string();
    std::filesystem::path root = f.kdb().state_folder(f.state_path("part_2", "final"));
    for (int i = 0; i < 6; ++i)
        root = root.parent_path();
    std::vector<std::filesystem::path> finals;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_directory() && entry.path().filename() == "final")
            finals.push_back(entry.path());
    ASSERT_GE(finals.size(), 4u);
    for (const std::filesystem::path &final : finals)
        std::filesystem::copy(final, final.parent_path() / routed, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(cut_model_file(f, "part_2", "netlist"));
    ASSERT_TRUE(cut_model_file(f, "root_partition", "names"));

    ASSERT_TRUE(f.load(KHD_SNAPSHOT::ROUTED));
    std::vector<std::string> expected;
    for (const char *partition : {"root_partition", "part_1", "part_2", "part_3"})
    {
        MSG_POST *msg = new_IKHD_LOADED_PARTITION_FROM_SNAPSHOT(routed, partition);
        expected.push_back(msg_format_line(msg->get_type(), msg->get_id(), msg->get_text()));
        delete msg;
    }
    EXPECT_EQ(load_lines_with(kvtest::posted_lines(), "(16734)"), expected);
}

// The top's netlist is read beside its children's states, once its names are
// processed and its children found. A top whose netlist cannot be read still
// fails as a state that could not be read: what its names' processing (here
// a failed compilation, with names left incomplete) and the discovery post
// is dropped, no child is announced, and the lines are those of a top whose
// names cannot be read, which fails before anything is processed.
TEST(KhdDatabaseLoad, TopWhoseNetlistCannotBeReadFailsAsAStateThatCouldNotBeRead)
{
    const auto posted_after_cut = [](const std::string &model, bool names_complete) {
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 3;
        layout.atoms = 12;
        layout.names_complete = names_complete;
        KHD_STORED_DESIGN_FIXTURE f(layout);
        EXPECT_TRUE(cut_model_file(f, "root_partition", model)) << model;
        EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));
        std::vector<std::string> lines = kvtest::posted_lines();
        msg_clear_recorded();
        return lines;
    };
    const auto rendered = [](MSG_POST *msg) {
        const std::string line = msg_format_line(msg->get_type(), msg->get_id(), msg->get_text());
        delete msg;
        return line;
    };
    const std::string failure = rendered(new_EKHD_CANNOT_LOAD_DESIGN_STATE("final"));
    const std::string child = rendered(new_IKHD_LOADED_PARTITION_FROM_SNAPSHOT("final", "part_1"));
    for (const bool complete : {true, false})
    {
        const std::vector<std::string> by_names = posted_after_cut("names", complete);
        const std::vector<std::string> by_netlist = posted_after_cut("netlist", complete);
        EXPECT_EQ(by_netlist, by_names) << complete;
        EXPECT_EQ(std::count(by_netlist.begin(), by_netlist.end(), failure), 1) << complete;
        EXPECT_EQ(std::count(by_netlist.begin(), by_netlist.end(), child), 0) << complete;
    }
}

// The top's netlist, read apart from the rest of its state, goes back to its
// stored place among the state's models (a commit saves them in that order),
// and a child's state read as a whole keeps the stored order too.
TEST(KhdDatabaseLoad, TopNetlistReadApartKeepsItsStoredPlaceInTheState)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 12;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    for (KHD_PARTITION &partition : f.design->get_top_partition().tree())
    {
        const auto &state =
            static_cast<const KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
        std::vector<std::string> stored;
        for (const KDB_MODEL_HEADER &header : f.kdb().list_model_headers(state.get_path()))
            stored.push_back(header.get_path().get_model_name());
        ASSERT_GE(stored.size(), 3u);
        std::vector<std::string> held = state.get_model_names();
        held.resize(std::min(held.size(), stored.size()));
        EXPECT_EQ(held, stored) << partition.get_partition_name();
        EXPECT_TRUE(partition.get_state(KHD_PARTITION::s_unspecified)->has_netlist());
    }
}
} // namespace
