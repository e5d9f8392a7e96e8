#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include "khd_database_load_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "modelstore/kdb_copy.h"
#include "modelstore/kdb_save_hooks.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"

namespace
{
// The bytes of every model that the design's states hold, by block and model.
std::map<std::string, std::string> held_models(KHD_DESIGN &design)
{
    std::map<std::string, std::string> out;
    auto add = [&out](const std::string &block, const KDB_STATE &state) {
        for (const KDB_MODEL *model : state.get_models())
        {
            std::string bytes;
            if (model->write_bytes(bytes))
                out[block + "/" + model->get_name()] = bytes;
        }
    };
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
        add(partition.get_vlnv().get_name(), *partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    add("flat", *design.get_flat_state().get_kdb_state());
    // The block configuration is written only at the snapshots that keep it
    // (not at placed or routed); a load without it starts an empty one.
    out.erase("flat/config");
    return out;
}

std::vector<std::string> keys(const std::map<std::string, std::string> &models)
{
    std::vector<std::string> out;
    for (const auto &entry : models)
        out.push_back(entry.first);
    return out;
}

// Load, set the next snapshot, commit, unload and load what was committed:
// the models read back are the ones the commit wrote, every partition's port
// map and location map included.
TEST(KhdDatabaseRoundTrip, ACommittedSnapshotLoadsBackWithTheModelsItWrote)
{
    struct CASE
    {
        KHD_SNAPSHOT::ENUM loaded;
        KHD_SNAPSHOT::ENUM next;
    };
    for (const CASE &c : {CASE{KHD_SNAPSHOT::SYNTHESIZED, KHD_SNAPSHOT::PLACED}, CASE{KHD_SNAPSHOT::PLACED, KHD_SNAPSHOT::ROUTED}})
    {
        SCOPED_TRACE(KHD_SNAPSHOT(c.loaded).to_string());
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 3;
        layout.atoms = 9;
        layout.snapshots = {KHD_SNAPSHOT(c.loaded).to_string()};
        KHD_STORED_DESIGN_FIXTURE f(layout);
        ASSERT_TRUE(f.load(c.loaded));
        f.db().set_current_snapshot(c.next, false, false);
        ASSERT_TRUE(f.db().commit_design(false));
        const std::map<std::string, std::string> committed = held_models(*f.design);
        f.db().unload_design();

        msg_clear_recorded();
        ASSERT_TRUE(f.load(c.next));
        const std::string next = KHD_SNAPSHOT(c.next).to_string();
        EXPECT_EQ(kvtest::posted_lines().back().rfind("Info (16678): Successfully loaded " + next + " database", 0), 0u);
        const std::map<std::string, std::string> loaded = held_models(*f.design);
        EXPECT_EQ(keys(loaded), keys(committed));
        for (const auto &[name, bytes] : committed)
            EXPECT_EQ(loaded.count(name) ? loaded.at(name) : std::string(), bytes) << name;
        // The location maps name every non-black-box atom of their own
        // partition, numbered as before.
        EXPECT_EQ(loaded.at("root_partition/u2b2_mapping").find("locs 3\n") != std::string::npos, true)
            << loaded.at("root_partition/u2b2_mapping");
    }
}

// Every net of each partition's netlist, "driver:terminal -> load:terminal"
// in netlist order, by block.
std::map<std::string, std::vector<std::string>> nets_of(KHD_DESIGN &design)
{
    std::map<std::string, std::vector<std::string>> out;
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
    {
        KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
        std::vector<std::string> &nets = out[partition.get_vlnv().get_name()];
        if (!state.has_netlist())
            continue;
        for (const CDB_ATOM_NODE *atom : state.get_netlist().raw_nodes())
            for (const CDB_ATOM_OTERM *oterm : atom->oterms())
                for (const CDB_ATOM_ITERM *load : oterm->raw_fanout())
                    nets.push_back(std::string(atom->get_name()) + ":" + std::to_string(oterm->get_index()) + " -> " +
                                   std::string(load->get_atom()->get_name()) + ":" + std::to_string(load->get_index()));
    }
    return out;
}

// A design stored, loaded, committed at the next snapshot, unloaded and
// loaded again keeps every net of every partition.
TEST(KhdDatabaseRoundTrip, EveryNetSurvivesLoadCommitAndReload)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 24;
    layout.typed_atoms = true;
    layout.snapshots = {"placed"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
    const std::map<std::string, std::vector<std::string>> stored = nets_of(*f.design);
    // Each partition's chain: input pin, LUTs and registers, output pin.
    EXPECT_EQ(stored.at("part_1").front(), "p1_pin_in:0 -> p1_lut_0:0");
    EXPECT_EQ(stored.at("part_1").size(), 7u);
    EXPECT_EQ(stored.size(), 3u);
    f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    ASSERT_TRUE(f.db().commit_design(false));
    f.db().unload_design();

    ASSERT_TRUE(f.load(KHD_SNAPSHOT::ROUTED));
    EXPECT_EQ(nets_of(*f.design), stored);
}

// The partition tree, each partition as "block at hpath under parent block".
std::vector<std::string> tree_of(KHD_DESIGN &design)
{
    std::vector<std::string> out;
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
        out.push_back(partition.get_vlnv().get_name() + " at " + partition.get_short_hpath() + " under " +
                      (partition.has_parent() ? partition.get_parent()->get_vlnv().get_name() : std::string("-")));
    return out;
}

// Partitions inside partitions: part_2 inside part_1, part_3 inside part_2,
// part_4 beside part_1. Each level loads below its parent, and a commit at
// the next snapshot loads back with the same tree, models and nets.
TEST(KhdDatabaseRoundTrip, NestedPartitionsLoadCommitAndLoadBackWhole)
{
    const std::vector<std::string> tree{
        "root_partition at | under -",       "part_1 at top|u_1 under root_partition",
        "part_2 at top|u_1|u_2 under part_1", "part_3 at top|u_1|u_2|u_3 under part_2",
        "part_4 at top|u_4 under root_partition"};
    for (const bool typed : {false, true})
    {
        SCOPED_TRACE(typed ? "typed atoms" : "plain atoms");
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 5;
        layout.parents = {0, 1, 2, 0};
        layout.atoms = typed ? 30 : 10;
        layout.typed_atoms = typed;
        layout.snapshots = {"placed"};
        KHD_STORED_DESIGN_FIXTURE f(layout);
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED)) << testing::PrintToString(kvtest::posted_lines());
        EXPECT_EQ(tree_of(*f.design), tree);
        const std::map<std::string, std::vector<std::string>> stored = nets_of(*f.design);
        EXPECT_EQ(stored.size(), 5u);
        f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
        ASSERT_TRUE(f.db().commit_design(false));
        const std::map<std::string, std::string> committed = held_models(*f.design);
        f.db().unload_design();

        msg_clear_recorded();
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::ROUTED)) << testing::PrintToString(kvtest::posted_lines());
        EXPECT_EQ(tree_of(*f.design), tree);
        const std::map<std::string, std::string> loaded = held_models(*f.design);
        EXPECT_EQ(keys(loaded), keys(committed));
        for (const auto &[name, bytes] : committed)
            EXPECT_EQ(loaded.count(name) ? loaded.at(name) : std::string(), bytes) << name;
        EXPECT_EQ(nets_of(*f.design), stored);
        f.db().unload_design();
    }
}

// Every stored state of the design at the snapshot gets a cached model, which
// a new snapshot takes over when the stage starts.
void add_cached_models(KHD_STORED_DESIGN_FIXTURE &f, const kvfixtures::STORED_DESIGN &layout,
                       const std::string &snapshot)
{
    std::vector<std::string> blocks{layout.revision};
    for (int i = 0; i < layout.partitions; ++i)
        blocks.push_back(kvfixtures::stored_partition_block(layout, i));
    for (const std::string &block : blocks)
    {
        // The cached model a partition may hold.
        KDB_OPAQUE_MODEL cache("hsd");
        cache.set_bytes("cache of " + block);
        cache.get_header().set_trait(KDB_CACHED_MODEL_TRAIT);
        KDB_PATH path = f.state_path(block, snapshot);
        path.set_model_name("hsd");
        ASSERT_TRUE(f.kdb().write_model(cache, path)) << block;
    }
}

std::set<KHD_SNAPSHOT::ENUM> available(bool successful_only)
{
    std::set<KHD_SNAPSHOT::ENUM> out;
    for (KHD_SNAPSHOT s : KHD_DATABASE_UTILS::get_available_snapshots(successful_only))
        out.insert(s.value());
    return out;
}

const std::string k_routed_refused =
    "Error (16546): Cannot load routed database - ensure all earlier stages of the compiler have completed.";

bool posted(const std::string &line)
{
    const std::vector<std::string> lines = kvtest::posted_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

kvfixtures::STORED_DESIGN placed_design()
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 9;
    layout.snapshots = {"placed"};
    return layout;
}

// A stage that set its output snapshot and ended before its commit: the
// cached models went ahead, but nothing looks like a routed snapshot.
TEST(KhdDatabaseRoundTrip, AStageEndedBeforeItsCommitLeavesNoSnapshotBehind)
{
    const kvfixtures::STORED_DESIGN layout = placed_design();
    KHD_STORED_DESIGN_FIXTURE f(layout);
    add_cached_models(f, layout, "placed");
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
    const std::map<std::string, std::string> placed = held_models(*f.design);
    f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    for (const std::string block : {"top", "root_partition", "part_2"})
    {
        KDB_PATH cache = f.state_path(block, "routed");
        cache.set_model_name("hsd");
        EXPECT_TRUE(f.kdb().model_exists(cache)) << block;
        cache.set_model_name("names");
        EXPECT_FALSE(f.kdb().model_exists(cache)) << block;
    }
    f.db().unload_design();

    EXPECT_EQ(KHD_DATABASE_UTILS::get_latest_snapshot(), KHD_SNAPSHOT::PLACED);
    EXPECT_EQ(KHD_DATABASE_UTILS::get_latest_successful_snapshot(), KHD_SNAPSHOT::PLACED);
    EXPECT_EQ(available(true), (std::set<KHD_SNAPSHOT::ENUM>{KHD_SNAPSHOT::PLACED}));
    EXPECT_EQ(available(false), (std::set<KHD_SNAPSHOT::ENUM>{KHD_SNAPSHOT::PLACED}));
    EXPECT_FALSE(KHD_DATABASE_UTILS::is_successful_compiled_snapshot(KHD_SNAPSHOT::ROUTED));

    msg_clear_recorded();
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::ROUTED));
    EXPECT_TRUE(posted(k_routed_refused)) << testing::PrintToString(kvtest::posted_lines());
    f.db().unload_design();
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
    EXPECT_EQ(held_models(*f.design), placed);
}

// A commit killed at any file-system step of any of its saves: the loaded
// snapshot stays whole, and the one being written is either listed and loads
// with every model the full commit writes, or is neither listed nor loaded
// and its load answers the user error.
TEST(KhdDatabaseRoundTrip, ACommitKilledAtAnySaveStepLeavesEachSnapshotWholeOrRefused)
{
    const kvfixtures::STORED_DESIGN layout = placed_design();
    KHD_STORED_DESIGN_FIXTURE f(layout);
    add_cached_models(f, layout, "placed");
    MSG_INTERNAL_ERROR_TRAP trap;

    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
    const std::map<std::string, std::string> placed = held_models(*f.design);
    f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    const long before = kdb_get_total_save_steps();
    ASSERT_TRUE(f.db().commit_design(false));
    const long steps = kdb_get_total_save_steps() - before;
    const std::map<std::string, std::string> routed = held_models(*f.design);
    f.db().unload_design();
    // Four states of several models each.
    ASSERT_GT(steps, 4 * 8);

    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    // A forked child has only the forking thread: its loads and commits must
    // not hand work to worker threads it lacks, and the parent's workers stay
    // asleep (no lock of theirs held) while it forks.
    const tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
    int whole = 0;
    int refused = 0;
    for (long k = 1; k <= steps; ++k)
    {
        SCOPED_TRACE("killed at save step " + std::to_string(k));
        // A commit that ran to its end would exit with 1, a refused load
        // with 2, an internal error with 3.
        EXPECT_EXIT(
            {
                // A child that hangs ends by the alarm, as a failure.
                ::alarm(120);
                if (!f.load(KHD_SNAPSHOT::PLACED))
                    std::_Exit(2);
                f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
                kdb_set_save_kill_after_steps(k);
                f.db().commit_design(false);
                std::_Exit(1);
            },
            testing::ExitedWithCode(0), "");

        const bool listed = available(false).count(KHD_SNAPSHOT::ROUTED) != 0;
        msg_clear_recorded();
        const bool loaded = f.load(KHD_SNAPSHOT::ROUTED);
        EXPECT_EQ(loaded, listed);
        if (loaded)
        {
            EXPECT_EQ(held_models(*f.design), routed);
            ++whole;
        }
        else
        {
            EXPECT_TRUE(posted(k_routed_refused)) << testing::PrintToString(kvtest::posted_lines());
            ++refused;
        }
        f.db().unload_design();
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED));
        EXPECT_EQ(held_models(*f.design), placed);
        f.db().unload_design();
    }
    GTEST_FLAG_SET(death_test_style, style);
    // Up to the flat block's switch-over the snapshot is refused, after it whole.
    EXPECT_GT(whole, 0);
    EXPECT_GT(refused, whole);
}
} // namespace
