/*
 * Runs the KHD debug dumps and compares the files and debug lines they leave behind. Tests that
 * write files first move into a temporary folder, because the dumps use relative names, and then
 * compare file names and text with expected values. The place and route data of the current device
 * is shared state that a dump may load for a while, so the tests check its loaded flags after the
 * calls. Recorded debug lines pile up as well, which is why msg_clear_recorded comes before a step
 * whose lines are compared.
 */
#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "atomutils/atomutils_report.h"
#include "blocksettings/blocksettings.h"
#include "khd_check_base_assignments_sys.h"
#include "khd_database_impl.h"
#include "khd_database_load_fixture.h"
#include "khd_database_periphery_fixture.h"
#include "khd_debug_dumps_sys.h"
#include "khd_routing_split_fixture.h"
#include "kvtest.h"
#include "partloader/partloader.h"
#include "portmapstore/portmapstore.h"
#include "routenets/cdb_re_debug.h"
#include "templatekit/templatekit.h"

namespace
{
using LINES = std::vector<std::string>;

std::string read_dump_gz(const std::string &name)
{
    KTL_ZIFSTREAM in(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the test inside a fresh current folder, where the dumps land.
struct IN_TEMP_FOLDER
{
    // Members are built before the body runs, so dir exists by the time it becomes the current
    // folder. The old folder has to be read in the initialiser, ahead of that switch, or the
    // destructor would have nothing to go back to.
    IN_TEMP_FOLDER() : old(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }
    ~IN_TEMP_FOLDER() { std::filesystem::current_path(old); }
    // Sorted, because a directory iterator gives no fixed order; expected lists must be sorted
    // too.
    LINES files() const
    {
        LINES names;
        for (const auto &e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    kvtest::TEMP_DIR dir;
    std::filesystem::path old;
};

DEV_DIE_INFO &die() { return *DMGR_UTILITY::get_current_device()->get_die_info(); }
} // namespace

TEST(KhdDebugDumps, NameDatabasesAndSlacksWhereTheModelsAre)
{
    KHD_SPLIT_DESIGN d;
    IN_TEMP_FOLDER cwd;
    KHD_DESIGN &design = *d.f.design;
    const std::string flat_lib = design.get_flat_block_vlnv().get_library();

    // The arguments decide the file name: FINALIZED gives "final" and true gives "load", while
    // PLACED with false further down gives "placed-commit". The block part is the fixed word
    // __flat__.
    KHD_DEBUG::dump_flat_hdb(design, KHD_SNAPSHOT::FINALIZED, true);
    const std::string flat_name = "khd_debug." + flat_lib + ".__flat__.final-load.hdb.gz";
    std::ostringstream expected;
    khd_debug_dump_model_as_json(design.get_flat_state().get_hdb(), expected);
    EXPECT_EQ(read_dump_gz(flat_name), expected.str());
    // Shows that the text has lines indented with tabs, which comparing two outputs of the same
    // function could not tell.
    EXPECT_NE(expected.str().find("\n\t"), std::string::npos);

    // Only the child has a routing model, with two slacks.
    d.set_dangling_wires(d.child_partition(), {});
    CDB_ROUTING_MODEL &routing = d.child_partition().get_state(KHD_PARTITION::s_unspecified)->get_routing();
    // The larger first number is added first, so the expected text also shows that the order of
    // adding is kept.
    routing.get_preserved_slacks().add({5, -7});
    routing.get_preserved_slacks().add({2, 40});
    for (const KHD_PARTITION &p : design.get_partitions())
    {
        // Both dumps are asked of every partition, even one without the model in question. The
        // file list compared below shows that such a call writes nothing.
        KHD_DEBUG::dump_hdb(p, KHD_SNAPSHOT::PLACED, false);
        KHD_DEBUG::dump_preserved_slacks(p, KHD_SNAPSHOT::PLACED, false);
    }
    const KHD_PARTITION &c = d.child_partition();
    const std::string prs = "khd_debug." + c.get_vlnv().get_library() + "." + c.get_vlnv().get_name() +
                            ".placed-commit.prs";
    EXPECT_EQ(kvtest::read_file(cwd.dir.path() / prs), "presslack 2\n5 -7\n2 40\n");
    LINES expected_files = {flat_name, prs};
    for (const KHD_PARTITION &p : design.get_partitions())
    {
        const KHD_STATE *state = p.get_state(KHD_PARTITION::s_unspecified);
        if (state->has_hdb())
        {
            const std::string name = "khd_debug." + p.get_vlnv().get_library() + "." + p.get_vlnv().get_name() +
                                     ".placed-commit.hdb.gz";
            expected_files.push_back(name);
            std::ostringstream json;
            khd_debug_dump_model_as_json(state->get_hdb(), json);
            EXPECT_EQ(read_dump_gz(name), json.str());
        }
    }
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(cwd.files(), expected_files);

    // A block name from an imported identity that holds a path separator
    // writes nothing, and says so.
    KHD_PARTITION &child = d.child_partition();
    const KDB_VLNV old = child.get_vlnv();
    child.set_vlnv(KDB_VLNV(old.get_vendor(), old.get_library(), "../evil", old.get_version()));
    msg_clear_recorded();
    KHD_DEBUG::dump_preserved_slacks(child, KHD_SNAPSHOT::PLACED, true);
    // The dot that joins the parts meets the two dots of the block name, which gives three dots
    // before the slash.
    const std::string refused = "khd_debug." + old.get_library() + ".../evil.placed-load.prs";
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              (LINES{"KHD refuses to write debug file \"" + refused + "\" outside the current folder"}));
    child.set_vlnv(old);
    EXPECT_EQ(cwd.files(), expected_files);
    EXPECT_FALSE(std::filesystem::exists(cwd.dir.path().parent_path() / "evil.placed-load.prs"));
}

// The dump borrows place and route data: it loads what is missing and afterwards unloads just what
// it loaded itself. The three parts start with nothing loaded, with route data loaded by the test,
// and with place data that fails to load.
TEST(KhdDebugDumps, NetlistDumpLoadsDeviceDataOnlyForItself)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    IN_TEMP_FOLDER cwd;
    KHD_PARTITION &top = d.top_partition();
    const std::string name = "khd_debug." + top.get_vlnv().get_library() + "." + top.get_vlnv().get_name() +
                             ".final-load.atm";
    // Both rounds write the same file name. With the switch off, the atoms follow a heading line
    // whose family 3 is the number cast to DEV_FAMILY_ENUM in the call. With it on, the atoms
    // stand alone, which also shows that the second dump replaces the first file instead of adding
    // to it.
    for (const bool simple : {false, true})
    {
        KHD_SCOPED_INI ini("khd_dump_netlists_simple", simple ? "on" : "off");
        msg_clear_recorded();
        KHD_DEBUG::dump_netlist(top, KHD_SNAPSHOT::FINALIZED, d.chip, static_cast<DEV_FAMILY_ENUM>(3), nullptr, true);
        const std::string atoms = CUT_ATOM_DUMPER::render(top.get_netlist(), true);
        EXPECT_EQ(kvtest::read_file(cwd.dir.path() / name),
                  simple ? atoms : "atm use 5 content 8 family 3\n" + atoms);
        EXPECT_EQ(kvtest::debug_lines("KHD").front(), "Loading place and route info so we can dump stitched routing");
        EXPECT_FALSE(die().is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));
        EXPECT_FALSE(die().is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
    }
    // Data that was loaded before stays loaded.
    ASSERT_TRUE(die().load_data(DEV_DIE_INFO_TYPE_ROUTE));
    KHD_DEBUG::dump_netlist(top, KHD_SNAPSHOT::FINALIZED, d.chip, static_cast<DEV_FAMILY_ENUM>(3), nullptr, true);
    EXPECT_FALSE(die().is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));
    EXPECT_TRUE(die().is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
    // Goes back to nothing loaded, so that the last check can tell whether the failing dump left
    // route data behind.
    die().unload_data(DEV_DIE_INFO_TYPE_ROUTE);

    // Placement data that cannot be loaded is our fault, not the design's.
    die().set_load_failure(DEV_DIE_INFO_TYPE_PLACE, true);
    EXPECT_INTERNAL_ERROR(KHD_DEBUG::dump_netlist(top, KHD_SNAPSHOT::FINALIZED, d.chip,
                                                  static_cast<DEV_FAMILY_ENUM>(3), nullptr, true),
                          "loaded_place_and_route");
    die().set_load_failure(DEV_DIE_INFO_TYPE_PLACE, false);
    EXPECT_FALSE(die().is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
}

// Stitched routing needs a device, a bundle with a chip, and a port map. When one is missing, a
// line says which and the stitched file is not written, but the files per network still are if
// asked for, and route data the dump loaded is unloaded on this path as well.
TEST(KhdDebugDumps, MergedNetworksEndEarlyWithoutBundleOrPortMapAndReleaseRouting)
{
    KHD_SPLIT_DESIGN d;
    IN_TEMP_FOLDER cwd;
    KHD_DESIGN &design = *d.f.design;
    const std::string svc = design.get_kdb_service().get_name();
    CDB_RE_NETWORK crf, blc, fcd;
    // Node 2 hangs below node 1, the others are roots. The crf file therefore reads 1 and an
    // indented 2, and the stitched file lists 1, the indented 2, 3 and 4, which is the order crf,
    // blc, fcd.
    crf.add_child(crf.add_root(1), 2);
    blc.add_root(3);
    fcd.add_root(4);
    const std::string prefix = "khd_debug." + svc + ".__merged__.routed.lbl-";
    const LINES loading = {"Loading route info so we can dump stitched routing"};
    const std::string unloading = "Unloading route info so as not to impact memory usage";

    // The bundles made below point to these two locals, which are declared outside the loop and so
    // outlive the bundle of each round.
    DBCM_CHIP chip(DEV_PART_DRV16F672C6);
    U2B2_PORT_MAP_DB port_map;
    struct CASE
    {
        bool bundle, chip, port_map, per_network;
        std::string line; // the "Can't dump" line, empty when the stitched file is written
    };
    const std::vector<CASE> cases = {
        {false, false, false, true, "Can't dump stitched routing - DBCM bundle not loaded"},
        {true, false, true, false, "Can't dump stitched routing - DBCM bundle not loaded"},
        {true, true, false, false, "Can't dump stitched routing - port map not loaded"},
        {true, true, true, false, ""},
    };
    for (const CASE &c : cases)
    {
        for (const auto &e : std::filesystem::directory_iterator(cwd.dir.path()))
            std::filesystem::remove(e.path());
        // The first round makes no bundle at all. The second makes one with a null chip, which is
        // reported with the same line.
        if (c.bundle)
            DBCM_BUNDLE_SINGLETON::create_instance(
                new DBCM_BUNDLE(c.chip ? &chip : nullptr, nullptr, c.port_map ? &port_map : nullptr));
        msg_clear_recorded();
        KHD_DEBUG::dump_merged_re_networks(design, KHD_SNAPSHOT::ROUTED, "lbl", &crf, &blc, &fcd, c.per_network);
        LINES expected_lines = loading;
        if (!c.line.empty())
            expected_lines.push_back(c.line);
        expected_lines.push_back(unloading);
        EXPECT_EQ(kvtest::debug_lines("KHD"), expected_lines) << c.line;
        EXPECT_FALSE(die().is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
        LINES files;
        // Listed in sorted order, as files() returns them.
        if (c.per_network)
            files = {prefix + "blc-routing.gz", prefix + "crf-routing.gz", prefix + "fcd-routing.gz"};
        if (c.line.empty())
            files.push_back(prefix + "stitched-routing.gz");
        EXPECT_EQ(cwd.files(), files) << c.line;
        if (c.per_network)
        {
            EXPECT_EQ(read_dump_gz(prefix + "crf-routing.gz"), "1\n  2\n");
        }
        if (c.line.empty())
        {
            EXPECT_EQ(read_dump_gz(prefix + "stitched-routing.gz"), "re 1\n  re 2\nre 3\nre 4\n");
        }
        // Gives the next round a clean start. After the last round it leaves no bundle for the
        // calls below, hence the line about the bundle that the next call prints.
        DBCM_BUNDLE_SINGLETON::destroy_instance();
    }

    // Routing already loaded: no loading lines, and it stays loaded.
    ASSERT_TRUE(die().load_data(DEV_DIE_INFO_TYPE_ROUTE));
    msg_clear_recorded();
    KHD_DEBUG::dump_merged_re_networks(design, KHD_SNAPSHOT::ROUTED, "lbl", &crf, &blc, &fcd, false);
    EXPECT_EQ(kvtest::debug_lines("KHD"), (LINES{"Can't dump stitched routing - DBCM bundle not loaded"}));
    EXPECT_TRUE(die().is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));

    // Without a device nothing is loaded.
    DMGR_UTILITY::destroy_device();
    msg_clear_recorded();
    KHD_DEBUG::dump_merged_re_networks(design, KHD_SNAPSHOT::ROUTED, "lbl", &crf, &blc, &fcd, false);
    // Bundle and device are both missing here, and the device is the one reported, so it is asked
    // for first. Helpers that go through the current device, such as die(), must not be called
    // from here on.
    EXPECT_EQ(kvtest::debug_lines("KHD"), (LINES{"Can't dump stitched routing - device database not loaded"}));
}

// The top partition has no mapping model and gets the line saying so. The child's single entry is
// counted in the total and in each of the three lines after it.
TEST(KhdDebugDumps, PortMapStatisticsPerPartition)
{
    KHD_SPLIT_DESIGN d;
    auto *model = new U2B2_MAPPING_MODEL();
    model->get_port_map().set_entry(1, {"t", "p", 4});
    d.child_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(model);
    msg_clear_recorded();
    khd_dump_u2b2_stats(*d.f.design);
    LINES lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        if (r.channel == "KHD" || r.channel == "U2B2")
            lines.push_back(r.text);
    EXPECT_EQ(lines, (LINES{"==== U2B2 Stats for partition \"" + d.top_partition().get_partition_name() + "\" ====",
                            "U2B2 is not available for this partition.",
                            "==== U2B2 Stats for partition \"" + d.child_partition().get_partition_name() + "\" ====",
                            "Port map entries: 1", "  placed: 1", "  with timing port: 1", "  with top-level port: 1"}));
}

// The snapshot in the second argument replaces the one in the path: the path says "synthesized",
// yet asking for "final" reports the final path as missing. For a path that exists, a heading is
// followed by 17 predecessor lines, the first for none and the last for invalid, 18 lines
// together.
TEST(KhdDebugDumps, PredecessorsOfTheFlatBlockPerStage)
{
    KHD_SPLIT_DESIGN d;
    KHD_DESIGN &design = *d.f.design;
    ASSERT_TRUE(design.save_flat_block("synthesized"));
    const KDB_PATH flat = KHD_DESIGN::get_flat_block_full_path("synthesized");

    msg_clear_recorded();
    KHD_DEBUG::output_partition_tree_predecessors_for_debugging("khd_database_load", "final", flat);
    KDB_PATH final_path = flat;
    final_path.set_snapshot("final");
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              (LINES{"Path " + final_path.to_string() + " doesn't exist on disk so it doesn't have predecessors"}));

    msg_clear_recorded();
    KHD_DEBUG::output_partition_tree_predecessors_for_debugging("khd_database_load", "synthesized", flat);
    const LINES lines = kvtest::debug_lines("KHD");
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "Outputting predecessors at stage khd_database_load using path " + flat.to_string());
    EXPECT_EQ(lines[1], "  khd_database_load none predecessor is ");
    EXPECT_EQ(lines[6], "  khd_database_load synthesized predecessor is " + flat.to_string());
    EXPECT_EQ(lines[17], "  khd_database_load invalid predecessor is ");

    // Not kept, they are still printed where the channel shows them.
    msg_set_debug_recording(false);
    // With recording off, the lines go to standard error if the level of the channel lets them
    // through. The old level is read first and put back afterwards, because it is not tied to the
    // life of this test.
    const int level = msg_get_debug_level("KHD");
    msg_set_debug_level("KHD", 2);
    testing::internal::CaptureStderr();
    KHD_DEBUG::output_partition_tree_predecessors_for_debugging("khd_database_load", "synthesized", flat);
    const std::string printed = testing::internal::GetCapturedStderr();
    msg_set_debug_level("KHD", level);
    msg_set_debug_recording(true);
    EXPECT_NE(printed.find("KHD:   khd_database_load synthesized predecessor is " + flat.to_string() + "\n"),
              std::string::npos)
        << printed;
}

// Each row picks the two debug modes and the statistics switches. The minimal flag decides whether
// .atm files appear, the full flag whether .hdb.gz files do, and stats turns on both kinds of
// statistics. The second row sets minimal without full, so the two kinds of file are told apart.
TEST(KhdDebugDumps, LoadAndCommitWriteWhatTheirModesAndSwitchesAsk)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 2;
    layout.snapshots = {"synthesized"};
    const struct
    {
        bool minimal, full, stats;
    } rows[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    // Searching backwards from position 0 can match at the start of a line only, so this counts
    // lines that begin with the given text.
    auto count = [](const LINES &lines, const std::string &start) {
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(start, 0) == 0; }));
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(std::to_string(row.minimal) + std::to_string(row.full) + std::to_string(row.stats));
        IN_TEMP_FOLDER cwd;
        const std::string stat_switch = row.stats ? "on" : "off";
        KHD_SCOPED_INI stats(std::vector<std::pair<std::string, std::string>>{{"hdb_dump_stat", stat_switch},
                                                                              {"u2b2_dump_stat", stat_switch}});
        KHD_STORED_DESIGN_FIXTURE f(layout);
        KHD_DATABASE_UTILS::IMPL &impl = KHD_DATABASE_UTILS_TEST_ACCESS::impl(f.db());
        // The modes are set directly on the implementation, since the switches behind them are
        // read once per process and could not change from row to row.
        impl.m_debug = row.minimal;
        impl.m_debug_high = row.full;
        ASSERT_TRUE(f.load(KHD_SNAPSHOT::SYNTHESIZED));
        LINES lines = kvtest::debug_lines("KHD");
        // The load prints its predecessors in every mode.
        EXPECT_EQ(count(lines, "Outputting predecessors at stage khd_database_load using path "), 1);
        EXPECT_EQ(count(lines, "HDB STATS ... (after load_design)"), row.stats ? 1 : 0);
        EXPECT_EQ(count(lines, "==== U2B2 Stats for partition "), row.stats ? 2 : 0);
        for (const KHD_PARTITION &p : f.design->get_partitions())
        {
            const std::string base = "khd_debug." + p.get_vlnv().get_library() + "." + p.get_vlnv().get_name() +
                                     ".synthesized-load.";
            // The relative name resolves inside this round's own temporary folder, so files of an
            // earlier row cannot be mistaken for new ones.
            EXPECT_EQ(std::filesystem::exists(base + "hdb.gz"), row.full) << base;
            EXPECT_EQ(std::filesystem::exists(base + "atm"), row.minimal) << base;
        }

        // Moves on to another snapshot and drops the lines of the load, so that the counts below
        // see the commit alone.
        f.db().set_current_snapshot(KHD_SNAPSHOT::PLACED, false, false);
        msg_clear_recorded();
        ASSERT_TRUE(f.db().commit_design(false));
        lines = kvtest::debug_lines("KHD");
        EXPECT_EQ(count(lines, "HDB STATS ... (after commit_design)"), row.stats ? 1 : 0);
        EXPECT_EQ(count(lines, "==== U2B2 Stats for partition "), row.stats ? 2 : 0);
    }
}
