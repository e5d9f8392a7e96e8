/*
 * Checks the KHD utilities that draw a decision from archive paths, project settings, device
 * family or snapshot, along with the calls that load device databases, flag models read-only and
 * detach instance names. Most tests walk a table: a row supplies the input and the expected
 * answer, and the loop sets up a project or a switch, calls the utility and compares. Failures
 * show up in two forms, as posted message lines and as internal errors matched by their text.
 * Configuration switches and the current device outlast a single call, so the tests that change
 * them clear the switches or destroy the device when they are done.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_settings_design_fixture.h"
#include "khd_utils_sys.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "partloader/partloader.h"
#include "switchreader/switchreader.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;
// A path counts only when this root is followed by a snapshot folder, iteration 1 and a further
// name. ROOT + "final/2/names" has the wrong iteration and yields no snapshot.
const std::string ROOT = "db/_null/_null/_kdb_root/1.0/";

TEST(KhdArchiveTests, SnapshotOfTheArchivePaths)
{
    struct CASE
    {
        const char *what;
        std::vector<std::string> paths;
        std::optional<KHD_SNAPSHOT> expected;
    };
    // 1 << 20 is 1,048,576, so the root sits between two runs of over a million characters. The
    // root is present but no snapshot folder follows it, so the search has to work through the
    // whole string and still answer nullopt.
    const std::string long_path = std::string(1 << 20, 'a') + "/_null/_null/_kdb_root/1.0/" + std::string(1 << 20, 'b');
    // In the first row synthesized and FINAL both match and the later stage wins, which also shows
    // that folder case is ignored and that an unrelated entry such as "x" does no harm. In the row
    // with two roots in one string, "final/x" lacks the iteration, so the search must go on to
    // "routed/1/y" instead of giving up at the first root.
    const std::vector<CASE> cases = {
        {"the latest of two", {ROOT + "synthesized/1/names.model", ROOT + "FINAL/1/netlist.model", "x"},
         KHD_SNAPSHOT::FINALIZED},
        {"a folder that is no snapshot", {ROOT + "synthesized/1/names", ROOT + "backup/1/names"}, std::nullopt},
        {"nothing under the pattern", {"db/_null/_null/_kdb_root/2.0/final/1/names", ROOT + "final/2/names"},
         std::nullopt},
        {"the pattern in the middle of a path", {"archive/" + ROOT + "placed/1/x/more"}, KHD_SNAPSHOT::PLACED},
        {"a later match after one that does not complete", {ROOT + "final/x " + ROOT + "routed/1/y"},
         KHD_SNAPSHOT::ROUTED},
        {"a very long path", {long_path}, std::nullopt},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KHD_UTILS::get_kdb_file_snapshot_from_path(c.paths), c.expected);
    }
    // One matching entry anywhere in the list is enough. The extension is case-sensitive, needs
    // its dot and must end the path, so "a/hdbx" and "a/x.hdbx.gz" both fail.
    EXPECT_TRUE(KHD_UTILS::is_hdbx_file({"a/b.model", "a/names.hdbx"}));
    EXPECT_FALSE(KHD_UTILS::is_hdbx_file({"a/names.HDBX", "a/hdbx", "a/x.hdbx.gz"}));
}

TEST(KhdArchiveTests, ImportUnderAPreservedAncestor)
{
    // Builds the full posted line for error 19934. The preserved target and the imported path each
    // appear twice, and both are printed as written, with their entity prefixes kept.
    auto refused = [](const std::string &target, const std::string &path) {
        return error_line(19934, "Partition '" + target +
                                     "' cannot use a PRESERVE assignment because its child partition '" + path +
                                     "' is imported as a Partition Database File. To fix this error, remove the "
                                     "preservation setting on partition '" +
                                     target +
                                     "' or remove the Partition Database File (KDB_FILE_PARTITION assignment) on "
                                     "child partition '" +
                                     path + "'.");
    };
    struct CASE
    {
        const char *what;
        std::vector<A> assignments;
        std::string path;
        std::vector<std::string> posted;
    };
    // The colon splits the last path element into a long entity prefix and a long name, so prefix
    // removal is also exercised on more than a million characters.
    const std::string long_path = "top|u1|" + std::string(1 << 20, 'x') + ":" + std::string(1 << 20, 'y');
    // Ancestry is judged by whole path elements, not by characters: "top|u1" is a raw prefix of
    // "top|u10|c" but not its ancestor. Entity prefixes are dropped before comparing, so
    // "top|e:u1" covers "top|f:u1|c". A partition is not its own ancestor, and neither is the root
    // of itself. When several targets qualify, just the first assignment is reported.
    const std::vector<CASE> cases = {
        {"an ancestor", {{"PRESERVE", "final", "top|u1"}}, "top|u1|c", {refused("top|u1", "top|u1|c")}},
        {"the partition itself", {{"PRESERVE", "final", "top|u1"}}, "top|u1", {}},
        {"a sibling that starts alike", {{"PRESERVE", "final", "top|u10"}}, "top|u1|c", {}},
        {"a target that is a raw prefix of the path", {{"PRESERVE", "final", "top|u1"}}, "top|u10|c", {}},
        {"entity prefixes drop",
         {{"PRESERVE", "final", "top|e:u1"}},
         "top|f:u1|c",
         {refused("top|e:u1", "top|f:u1|c")}},
        {"the root target", {{"PRESERVE", "final", "|"}}, "top|a", {refused("|", "top|a")}},
        {"the root path never", {{"PRESERVE", "final", "|"}}, "|", {}},
        {"only the first that counts",
         {{"PRESERVE", "final", "top"}, {"PRESERVE", "final", "top|u1"}},
         "top|u1|c",
         {refused("top", "top|u1|c")}},
        {"a very long path", {{"PRESERVE", "final", "top|u2"}}, long_path, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row opens its own project, so the assignments of one row cannot decide the next.
        KHD_OPEN_PROJECT project(c.assignments);
        // The result must be true exactly when the row expects a message, so posted doubles as the
        // expected return value. This call has to come before posted_lines(), which reads what it
        // posted.
        EXPECT_EQ(KHD_UTILS::is_kdb_import_under_preserve(c.path), !c.posted.empty());
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
}

TEST(KhdArchiveTests, FullDesignArchiveListsTheDesignBlock)
{
    // Saves a state for the block as snapshot final, iteration 1, which is enough to make the
    // block appear in the archive.
    auto store = [](KDB_SERVICE &service, const std::string &block) {
        KDB_PATH path(service.get_vlnv(block));
        path.set_snapshot("final");
        path.set_iteration("1");
        kvfixtures::save_blob_state(service, path);
    };
    kvfixtures::TEMP_PROJECT_DB partition_archive("rev");
    store(partition_archive.service(), "u1");
    // The database is opened for "rev" but holds just the block u1, so it does not count as a full
    // design archive. The second archive also stores a block named "rev", and that alone turns the
    // answer to true.
    EXPECT_FALSE(KHD_UTILS::get_import_service(&partition_archive.service()));
    kvfixtures::TEMP_PROJECT_DB design_archive("rev");
    store(design_archive.service(), "u1");
    store(design_archive.service(), "rev");
    EXPECT_TRUE(KHD_UTILS::get_import_service(&design_archive.service()));
    EXPECT_INTERNAL_ERROR(KHD_UTILS::get_import_service(nullptr), "import_service");
}

TEST(KhdEarlyFeatures, FamiliesTraitsAndSwitches)
{
    using F = KHD_UTILS::EARLY_FEATURE;
    // The family is passed to each query as an argument, so this one design without assignments
    // can serve every row of the table.
    KHD_SETTINGS_DESIGN plain({});
    plain.discover();
    const KHD_DESIGN *design = plain.design;
    struct CASE
    {
        DEV_FAMILY_ENUM family;
        const char *switches; // "ipri", "itc" or ""
        // Indexed by the enum value, 0 to 5. Even values are compile features and are asked with
        // the design; odd values are GUI features and are asked with a null design.
        bool on[6];
    };
    // The Sarndel rows separate the two switches. With neither, only index 1 is on; "ipri" adds
    // index 0, and "itc" adds indexes 2 to 5 but leaves 0 off. The generic family stays off even
    // with a switch set.
    const CASE cases[] = {
        {DEV_FAMILY_OSTREL, "", {true, true, true, true, true, true}},
        {DEV_FAMILY_QUENBY, "", {true, true, false, false, false, false}},
        {DEV_FAMILY_DROVENAL, "", {false, false, false, false, false, false}},
        {DEV_FAMILY_SARNDEL, "", {false, true, false, false, false, false}},
        {DEV_FAMILY_SARNDEL, "ipri", {true, true, false, false, false, false}},
        {DEV_FAMILY_SARNDEL, "itc", {false, true, true, true, true, true}},
        {DEV_FAMILY_GENERIC, "ipri", {false, false, false, false, false, false}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + c.switches);
        // Both switches are written for every row, even when off, so that a value set by the
        // previous row cannot leak into this one.
        cfg_set_value("srn_enable_ipri", std::string(c.switches) == "ipri" ? "on" : "off");
        cfg_set_value("srn_enable_itc", std::string(c.switches) == "itc" ? "on" : "off");
        for (int feature = 0; feature < 6; ++feature)
            EXPECT_EQ(KHD_UTILS::is_early_feature_enabled(static_cast<F>(feature), c.family,
                                                          feature % 2 == 0 ? design : nullptr),
                      c.on[feature])
                << feature;
    }
    // Without this the last row's values would stay in force for the checks below and for later
    // tests.
    cfg_clear_value("srn_enable_ipri");
    cfg_clear_value("srn_enable_itc");
    // The generic family answers before any argument is checked.
    EXPECT_FALSE(KHD_UTILS::is_early_feature_enabled(F::FEATURE_A_GUI, DEV_FAMILY_GENERIC, design));
    // The design argument is checked both ways: a GUI feature must not get one and a compile
    // feature must. Passing the wrong kind is an internal error, not a false result.
    EXPECT_INTERNAL_ERROR(KHD_UTILS::is_early_feature_enabled(F::FEATURE_B_GUI, DEV_FAMILY_OSTREL, design),
                          "The design should not be used in GUI-related flows.");
    EXPECT_INTERNAL_ERROR(KHD_UTILS::is_early_feature_enabled(F::FEATURE_B_COMPILE, DEV_FAMILY_OSTREL, nullptr),
                          "The design must be provided for non-GUI features.");
    EXPECT_INTERNAL_ERROR(KHD_UTILS::is_early_feature_enabled(F::FEATURE_A_GUI, DEV_FAMILY_MERROW, nullptr),
                          "Unknown family - MERROW");
    EXPECT_INTERNAL_ERROR(KHD_UTILS::is_early_feature_enabled(F::FEATURE_A_GUI, DEV_FAMILY_INVALID, nullptr),
                          "Invalid Family");
    // Valid values end at 5, so 6 is the first one outside the enum. It reaches the final fallback
    // error rather than reading as a disabled feature.
    EXPECT_INTERNAL_ERROR(
        KHD_UTILS::is_early_feature_enabled(static_cast<F>(6), DEV_FAMILY_OSTREL, design),
        "family and/or feature not tested in is_early_feature_enabled");

    // Quenby has the unified flow without any switch, while Ostrel gets it only once the switch is
    // on.
    EXPECT_TRUE(KHD_UTILS::is_unified_hd_flow_enabled(DEV_FAMILY_QUENBY));
    EXPECT_FALSE(KHD_UTILS::is_unified_hd_flow_enabled(DEV_FAMILY_OSTREL));
    cfg_set_value("khd_enable_unified_hd_flow", "on");
    EXPECT_TRUE(KHD_UTILS::is_unified_hd_flow_enabled(DEV_FAMILY_OSTREL));
    cfg_clear_value("khd_enable_unified_hd_flow");
}

TEST(KhdEarlyFeatures, SarndelFeatureFollowsReconfigurablePartitions)
{
    // No switch is set here. The table above shows Sarndel with its compile features off for a
    // plain design, so the true result comes from the partition that carries ROOT_PARTITION_REUSE.
    KHD_SETTINGS_DESIGN f({{"PARTITION", "rc", "top|rc"}, {"ROOT_PARTITION_REUSE", "ON", "top|rc"}});
    f.discover();
    EXPECT_TRUE(
        KHD_UTILS::is_early_feature_enabled(KHD_UTILS::EARLY_FEATURE::FEATURE_A_COMPILE, DEV_FAMILY_SARNDEL, f.design));
}

TEST(KhdDeviceDatabases, PlacementAndRoutingLoads)
{
    // Removes any device left from earlier, so that the first call really runs without one and
    // raises the internal error.
    DMGR_UTILITY::destroy_device();
    EXPECT_INTERNAL_ERROR(KHD_UTILS::load_place_and_route_ddb(), "device");
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    DEV_DIE_INFO &die = *DMGR_UTILITY::get_current_device()->get_die_info();

    // A failing placement load still tries the routing load.
    die.set_load_failure(DEV_DIE_INFO_TYPE_PLACE, true);
    // Starts as true so that the false below proves the call wrote it. With a pointer the failure
    // is reported through it; without one, the same failure raises an internal error.
    bool loaded = true;
    KHD_UTILS::load_place_and_route_ddb(&loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(die.is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
    EXPECT_INTERNAL_ERROR(KHD_UTILS::load_place_and_route_ddb(), "Failed to load placement device database");

    die.set_load_failure(DEV_DIE_INFO_TYPE_PLACE, false);
    // The earlier call left the routing data loaded, and loaded data is not loaded again. It has
    // to be unloaded here, or the routing failure set next would never be met.
    die.unload_data(DEV_DIE_INFO_TYPE_ROUTE);
    die.set_load_failure(DEV_DIE_INFO_TYPE_ROUTE, true);
    EXPECT_INTERNAL_ERROR(KHD_UTILS::load_place_and_route_ddb(), "Failed to load routing device database");
    EXPECT_TRUE(die.is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));

    // Both loaded already: nothing is loaded, so a failing load does not show.
    die.set_load_failure(DEV_DIE_INFO_TYPE_ROUTE, false);
    // Placement is still loaded from the call before, so this one brings in the routing data and
    // leaves both present.
    KHD_UTILS::load_place_and_route_ddb();
    die.set_load_failure(DEV_DIE_INFO_TYPE_PLACE, true);
    die.set_load_failure(DEV_DIE_INFO_TYPE_ROUTE, true);
    // Starts as false this time, so true can only come from the call itself.
    loaded = false;
    KHD_UTILS::load_place_and_route_ddb(&loaded);
    EXPECT_TRUE(loaded);
    DMGR_UTILITY::destroy_device();
}

TEST(KhdDeviceDatabases, ConfigurationModelBySnapshot)
{
    struct CASE
    {
        KHD_SNAPSHOT snapshot;
        // The off_ columns hold with the intermediate snapshot switch unset, the on_ columns with
        // it on. "Travels" is the load-and-save answer, "rebuild" the answer on rebuilding flat
        // data.
        bool off_travels, off_rebuild, on_travels, on_rebuild;
    };
    // No row has travels and rebuild both true for the same switch setting. From PLANNED to
    // RETIMED the switch swaps rebuild for travels; from FASTFORWARD on the data travels either
    // way; NONE and SYNTHESIZED need neither.
    const CASE cases[] = {
        {KHD_SNAPSHOT::NONE, false, false, false, false},
        {KHD_SNAPSHOT::SYNTHESIZED, false, false, false, false},
        {KHD_SNAPSHOT::PLANNED, false, true, true, false},
        {KHD_SNAPSHOT::PLACED, false, true, true, false},
        {KHD_SNAPSHOT::ROUTED, false, true, true, false},
        {KHD_SNAPSHOT::RETIMED, false, true, true, false},
        {KHD_SNAPSHOT::FASTFORWARD, true, false, true, false},
        {KHD_SNAPSHOT::FINALIZED, true, false, true, false},
        {KHD_SNAPSHOT::INVALID, true, false, true, false},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.snapshot.c_str());
        // These two checks need the switch unset, which the clear at the end of each pass restores
        // for the next row.
        EXPECT_EQ(KHD_DATABASE_MODEL_UTILS::khd_will_load_and_save_dbcm_configurations(c.snapshot), c.off_travels);
        EXPECT_EQ(KHD_DATABASE_MODEL_UTILS::does_flat_dbcm_data_need_to_be_rebuilt(c.snapshot), c.off_rebuild);
        cfg_set_value("khd_enable_intermediate_snapshot_bcm_load_and_save", "on");
        EXPECT_EQ(KHD_DATABASE_MODEL_UTILS::khd_will_load_and_save_dbcm_configurations(c.snapshot), c.on_travels);
        EXPECT_EQ(KHD_DATABASE_MODEL_UTILS::does_flat_dbcm_data_need_to_be_rebuilt(c.snapshot), c.on_rebuild);
        cfg_clear_value("khd_enable_intermediate_snapshot_bcm_load_and_save");
    }
}

TEST(KhdStateAndNames, ReadOnlyStatusAndDetachedMembers)
{
    KDB_BASIC_STATE state;
    auto *plain = new KDB_OPAQUE_MODEL("a");
    auto *writable = new KDB_OPAQUE_MODEL("b");
    // This trait is the only difference in setup between the two models apart from their names,
    // and it keeps b writable when the whole state is made read-only.
    writable->get_header().set_trait(2);
    state.put_model(plain, "a");
    state.put_model(writable, "b");
    KHD_UTILS::set_read_only_status(state, true);
    EXPECT_TRUE(plain->is_read_only());
    EXPECT_FALSE(writable->is_read_only());
    // Set by hand because the state-wide call skipped this model. Clearing has no such exception:
    // the next call must make b writable again too.
    writable->set_read_only(true);
    KHD_UTILS::set_read_only_status(state, false);
    EXPECT_FALSE(plain->is_read_only());
    EXPECT_FALSE(writable->is_read_only());

    auto tree = kvfixtures::build_instance_tree("top|bus\ntop|b0\ntop|b1\ntop|b00\ntop|keep\n");
    HDB_INSTANCE_NAME &top = tree.instance("top");
    HDB_INSTANCE_NAME &bus = tree.instance("top|bus");
    HDB_INSTANCE_NAME *b0 = &tree.instance("top|b0");
    HDB_INSTANCE_NAME *b1 = &tree.instance("top|b1");
    HDB_INSTANCE_NAME *b00 = &tree.instance("top|b00");
    // Members form a chain and a loop: bus holds b0 and b1, b0 holds b00, and b00 points back to
    // bus. The walk must not follow that last link forever.
    tree.instance("top|bus").add_member(&tree.instance("top|b0"));
    tree.instance("top|bus").add_member(&tree.instance("top|b1"));
    tree.instance("top|b0").add_member(&tree.instance("top|b00"));
    // A member naming its owner again is detached once.
    tree.instance("top|b00").add_member(&bus);
    std::vector<HDB_INSTANCE_NAME *> out;
    // With a null parent the call does nothing, so out stays empty and the tree is still whole for
    // the real call.
    khd_detach_instance_name(&bus, nullptr, out);
    EXPECT_TRUE(out.empty());
    // Members are collected depth first, so b00 comes right after its owner b0 and before b1. The
    // starting name bus is not listed in out, yet it leaves the parent as well: of the five
    // children only "keep" remains.
    khd_detach_instance_name(&bus, &top, out);
    EXPECT_EQ(out, (std::vector<HDB_INSTANCE_NAME *>{b0, b00, b1}));
    ASSERT_EQ(top.get_children().size(), 1u);
    EXPECT_EQ(top.get_children().front()->get_name(), "keep");
}
} // namespace
