/*
 * Exercises a design through its partitions and its flat block. The first half builds an instance
 * tree from a description, lets discover_partitions turn its assignments into partitions, and
 * checks parents, ids, lookups and errors. The second half opens the flat block from project
 * settings or from a stored snapshot, saves it and opens it again through a newly created design.
 * The root, its store and the recorded messages outlive a single design, so a project is opened
 * first, and messages are cleared before a step whose messages are compared.
 */
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_concurrent_analysis.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "khd_state_sys.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "kpr_interface.h"
#include "kvdevice.h"
#include "areamanager/areamanager.h"
#include "partloader/partloader.h"
#include "modelstore/kdb_read_only.h"
#include "modelstore/modelstore.h"

namespace
{
// A design of an initialised root whose top partition stands for the tree top.
struct DESIGN_FIXTURE
{
    // The project is opened before the design is created, and the top partition is made by hand
    // because discovery starts from an existing one. Clearing the messages last means that
    // posted_lines() later holds only what the test itself caused.
    explicit DESIGN_FIXTURE(const std::string &description)
        : tree(kvfixtures::build_instance_tree(description))
    {
        project.notify_open();
        design = KHD_ROOT::get().create_design("");
        design->create_partition(tree.top->get_root(), KDB_VLNV("user", "top", "root_partition", "1.0"));
        msg_clear_recorded();
    }

    KHD_OPEN_PROJECT project;
    kvfixtures::INSTANCE_TREE tree;
    // Handed out by KHD_ROOT and not deleted by the fixture; after destroy_design("") it must not
    // be used any more.
    KHD_DESIGN *design = nullptr;
};

// Walks the partition tree from the top and writes each partition as path=name#id, for example
// "top|a=part_a#1". Comparing the list checks nesting, sibling order and ids at once.
std::vector<std::string> tree_paths(const KHD_DESIGN &design)
{
    std::vector<std::string> paths;
    for (const KHD_PARTITION &p : design.get_top_partition().tree())
        paths.push_back(p.get_hpath() + "=" + p.get_partition_name() + "#" + std::to_string(p.get_id()));
    return paths;
}

TEST(KhdDesign, OwnsAPrInterfaceWithoutSplitterDataUntilBuilt)
{
    DESIGN_FIXTURE f("top|a ns 1821\n");
    const KHD_DESIGN &const_design = *f.design;
    EXPECT_EQ(&const_design.get_pr_interface(), &f.design->get_pr_interface());
    EXPECT_EQ(const_design.get_pr_interface().get_splitter_data(), nullptr);
    // Built splitter data lives as long as the design.
    DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_PLH040F1152C1);
    f.design->get_pr_interface().initialize_splitter_data(DEV_FAMILY_PELLISH, *device, LREGION::MANAGER::get(), {});
    EXPECT_NE(const_design.get_pr_interface().get_splitter_data(), nullptr);
    // The design goes before the device, because its splitter data was initialised with that
    // device.
    KHD_ROOT::get().destroy_design("");
    DMGR_UTILITY::destroy_device();
}

TEST(KhdDesign, DiscoveryCreatesParentsBeforeChildrenAndBarFindsTheTop)
{
    // Listed children first: the discovery must not depend on that order.
    DESIGN_FIXTURE f("top|a|b|c 1810=part_c from=ksf\n"
                     "top|a|b 1810=part_b from=ksf 1821\n"
                     "top|a 1810=part_a from=ksf\n"
                     "top|z 1810=/user/top/part_z/1.0/synthesized from=ksf\n");
    // The walk of the tree lists every instance after its descendants.
    f.tree.top_ns().set_walk_children_first(true);
    // Ids are given in order of creation, so a parent has a lower id than the partitions below it:
    // part_a 1, part_b 2, part_c 3. The top holds 0 from the fixture.
    ASSERT_TRUE(f.design->discover_partitions(f.tree.top_ns()));
    EXPECT_EQ(tree_paths(*f.design),
              (std::vector<std::string>{"|=root_partition#0", "top|a=part_a#1", "top|a|b=part_b#2",
                                        "top|a|b|c=part_c#3", "top|z=part_z#4"}));
    EXPECT_EQ(&f.design->get_top_partition(), f.design->get_partition(0));
    EXPECT_TRUE(f.design->is_partition("|"));
    // An instance inside a partition maps to it; anything else to the top.
    HDB_INSTANCE_NAME *inner = f.tree.top_ns().create_instance_name_from_path("top|a|b|x|y", f.tree.top->get_root(), true);
    // Neither x nor y is a partition, so the search goes up the path and stops at top|a|b, the
    // nearest one around them.
    EXPECT_EQ(f.design->get_partition(inner)->get_partition_name(), "part_b");
    EXPECT_EQ(f.design->get_partition(&f.tree.instance("top"))->get_id(), 0);
    EXPECT_EQ(f.design->find_partition_by_block_name("part_c")->get_id(), 3);
    EXPECT_EQ(f.design->find_partition_by_block_name("none"), nullptr);
    // The assignment of top|z is a full path ending in a snapshot, and that becomes the first
    // snapshot. A plain block name, as for part_a, leaves it at NONE.
    EXPECT_EQ(f.design->get_first_snapshot(*f.design->get_partition(4)), KHD_SNAPSHOT::SYNTHESIZED);
    EXPECT_EQ(f.design->get_first_snapshot(*f.design->get_partition(1)), KHD_SNAPSHOT::NONE);
    // Asking for a partition by path or id demands that it exists and raises an internal error
    // otherwise. Where a partition may be absent, find_partition_by_block_name returns null
    // instead.
    EXPECT_INTERNAL_ERROR(f.design->get_partition(std::string("top|q")), "Couldn't find partition: top|q");
    EXPECT_INTERNAL_ERROR(f.design->get_partition(9), "Couldn't find partition with ID: 9");

    // A second discovery reuses what exists.
    ASSERT_TRUE(f.design->discover_partitions(f.tree.top_ns()));
    EXPECT_EQ(f.design->get_partition_count(), 5);

    // Reconfigurable-partition queries over the same tree.
    EXPECT_EQ(KHD_DESIGN_UTILS::get_pr_partitions(*f.design).size(), 1u);
    std::vector<int> hpr;
    for (const KHD_PARTITION *p : KHD_DESIGN_UTILS::get_hpr_partitions(std::as_const(*f.design)))
        hpr.push_back(p->get_id());
    EXPECT_EQ(hpr, (std::vector<int>{0, 1}));
    EXPECT_FALSE(KHD_DESIGN_UTILS::has_cots_partition(*f.design));
    EXPECT_TRUE(KHD_DESIGN_UTILS::has_hierarchical_pr_partition(*f.design));
}

// The discovery stops with an error but does not undo what it did before: part_a stays, so the
// count is 2 with the top. The id that the next partition gets shows that numbers are used up only
// by partitions really created.
TEST(KhdDesign, RefusedPartitionNameFailsTheDiscoveryWithAUserError)
{
    DESIGN_FIXTURE f("top|a 1810=part_a from=ksf\n"
                     "top|b 1810=1bad from=ksf\n");
    EXPECT_FALSE(f.design->discover_partitions(f.tree.top_ns()));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{msg_format_line(MSG_POST_TYPE_ERROR, 18820, "Illegal partition name \"1bad\".")}));
    EXPECT_EQ(f.design->get_partition_count(), 2);
    // The refused partition consumed no id.
    KHD_PARTITION *b = f.design->create_partition(&f.tree.instance("top|b"), KDB_VLNV("user", "top", "b_ok", "1.0"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get_id(), 2);
}

// The fifth piece of the assignment names the snapshot. It is written "Final" here, while the
// stored snapshot is called "final".
TEST(KhdDesign, UnknownSnapshotInAPartitionAssignmentFailsTheDiscoveryWithAUserError)
{
    DESIGN_FIXTURE f("top|a 1810=/user/top/part_a/1.0/Final from=ksf\n");
    EXPECT_FALSE(f.design->discover_partitions(f.tree.top_ns()));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{msg_format_line(
                  MSG_POST_TYPE_ERROR, 16075,
                  "Cannot load Final snapshot of partition \"part_a\" - ensure the partition has been compiled "
                  "through all earlier stages.")}));
    EXPECT_EQ(f.design->get_partition_count(), 1) << "nothing is created for the refused assignment";
}

TEST(KhdDesign, PartitionBetweenParentAndChildrenAdoptsThemInOrder)
{
    DESIGN_FIXTURE f("top|m|x 1810=x from=ksf\n"
                     "top|m|y 1810=y from=ksf\n"
                     "top|n 1810=n from=ksf\n");
    ASSERT_TRUE(f.design->discover_partitions(f.tree.top_ns()));
    // Discovery has made x, y and n children of the top with ids 1, 2 and 3. The new partition
    // gets 4, takes over x and y because their paths lie below top|m, and is placed behind n, the
    // child the top keeps.
    KHD_PARTITION *m = f.design->create_partition(&f.tree.instance("top|m"), KDB_VLNV("user", "top", "m", "1.0"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(tree_paths(*f.design),
              (std::vector<std::string>{"|=root_partition#0", "top|n=n#3", "top|m=m#4", "top|m|x=x#1",
                                        "top|m|y=y#2"}));
    // Removing it gives its children back to the top, after its other children.
    f.design->remove_partition(m->get_id());
    EXPECT_EQ(tree_paths(*f.design), (std::vector<std::string>{"|=root_partition#0", "top|n=n#3", "top|m|x=x#1",
                                                                "top|m|y=y#2"}));
    // Removal hands children to the parent, so a partition without a parent cannot be removed.
    EXPECT_INTERNAL_ERROR(f.design->remove_partition(0),
                          "Partition with ID 0 has no parent. Is it the root partition?");
    // An instance can stand for one partition at most; a second creation is an internal error, not
    // a user error.
    EXPECT_INTERNAL_ERROR(
        f.design->create_partition(&f.tree.instance("top|n"), KDB_VLNV()), "!is_partition(iname)");
}

// Here top|m|x exists before its parent. The checker creates the parent without moving x below it,
// unlike create_partition of the design, and its check of the tree then fails.
TEST(KhdDesign, TopDownCreationWithoutAdoptionBreaksTheCheckersContract)
{
    DESIGN_FIXTURE f("top|m|x 1810=x from=ksf\n");
    ASSERT_TRUE(f.design->discover_partitions(f.tree.top_ns()));
    // The block holds the whole life of the checker, so an error from its call or from its end
    // falls inside the expectation.
    EXPECT_INTERNAL_ERROR(
        {
            KHD_PARTITION_CREATOR_POST_COND_CHECKER checker(*f.design);
            checker.create_partition(&f.tree.instance("top|m"), KDB_VLNV("user", "top", "m", "1.0"));
        },
        "check_contract_no_throw()");
}

TEST(KhdDesign, PartitionsMoveToTheFlatNameSpaceAndBackThroughTheModelLinker)
{
    DESIGN_FIXTURE f("top|a 1810=part_a from=ksf\n"
                     "top|b 1810=part_b from=ksf\n");
    ASSERT_TRUE(f.design->discover_partitions(f.tree.top_ns()));
    // These pointers are taken before the tree is released into a model below; later they show
    // that the partitions come back to the very same instances and not to equal copies.
    HDB_INSTANCE_NAME *a = &f.tree.instance("top|a");
    HDB_INSTANCE_NAME *b = &f.tree.instance("top|b");
    HDB_NAMESPACE *top_ns = f.tree.top.get();
    // Looks the state up on each call and casts it to the basic state, through which models can be
    // put in.
    auto top_basic = [&]() -> KDB_BASIC_STATE & {
        return static_cast<KDB_BASIC_STATE &>(
            *f.design->get_top_partition().get_state(KHD_PARTITION::DEFAULT)->get_kdb_state());
    };
    top_basic().put_model(f.tree.release_as_model().release());
    // The flat block knows "top|a" but not "top|b".
    auto flat_tree = kvfixtures::build_instance_tree("top|a\n");
    HDB_NAMESPACE *flat_ns = flat_tree.top.get();
    static_cast<KDB_BASIC_STATE &>(*f.design->get_flat_state().get_kdb_state())
        .put_model(flat_tree.release_as_model().release());

    HDB_MODEL_LINKER *linker = f.design->get_db_utils().get_model_linker();
    ASSERT_NE(linker, nullptr);
    f.design->rename_partitions_to_flat_namespace();
    // Only the instance the flat block lacked was created, bracketed once.
    EXPECT_EQ(linker->get_link_count(), 1);
    EXPECT_EQ(linker->get_open_links(), 0);
    for (const KHD_PARTITION &p : f.design->get_partitions())
        EXPECT_EQ(p.get_instance_name()->get_namespace(), flat_ns) << p.get_partition_name();
    EXPECT_EQ(f.design->get_partition(1)->get_instance_name()->get_short_hpath(HDB_HPATH_FORMAT_TYPE(0)), "top|a");
    EXPECT_EQ(f.design->get_partition(2)->get_instance_name()->get_short_hpath(HDB_HPATH_FORMAT_TYPE(0)), "top|b");

    f.design->rename_partitions_from_flat_namespace();
    EXPECT_EQ(f.design->get_partition(1)->get_instance_name(), a);
    EXPECT_EQ(f.design->get_partition(2)->get_instance_name(), b);
    // Only the two child partitions go back to their old instances. The top partition stays in the
    // flat name space, so the way back is not a full reversal.
    EXPECT_EQ(f.design->get_top_partition().get_instance_name()->get_namespace(), flat_ns);
    EXPECT_NE(top_ns, flat_ns);

    // The unload releases the linker.
    f.design->get_db_utils().unload_design();
    EXPECT_EQ(f.design->get_db_utils().get_model_linker(), nullptr);
}

TEST(KhdDesign, FlatBlockOpensFromTheSettingsSavesAndLoadsBack)
{
    KHD_OPEN_PROJECT project({{"FAMILY", "Drovenal", ""},
                              {"1810", "part_a", "top|u_a"},
                              {"1810", "part_b", "top|u_b"},
                              {"1821", "on", "top|u_b"}});
    project.notify_open();
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    // With true and an empty snapshot the flat block is built from the project settings; the later
    // call with "final" and false reads a saved one.
    ASSERT_TRUE(design->open_flat_block("", true));
    EXPECT_EQ(design->get_top_partition().get_partition_name(), "root_partition");
    EXPECT_EQ(design->get_flat_block_vlnv().name, "top");
    ASSERT_TRUE(design->discover_partitions(design->get_flat_state().get_hdb()));
    // The top partition and one for each of the two 1810 assignments.
    EXPECT_EQ(design->get_partition_count(), 3);
    EXPECT_EQ(KHD_DESIGN_UTILS::get_pr_partitions(*design).front()->get_partition_name(), "part_b");

    // In this mode the messages meant for the GUI go to standard output, where they are captured.
    // The save itself writes the line that withdraws validity, and the call after it the line that
    // grants it.
    msg_set_ipc_mode(true);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(design->save_flat_block("final"));
    const KDB_PATH saved = design->get_flat_state().get_kdb_state()->get_path();
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_valid(KHD_DESIGN::get_flat_block_full_path("final"),
                                                               KHD_SNAPSHOT::FINALIZED);
    const std::string out = testing::internal::GetCapturedStdout();
    msg_set_ipc_mode(false);
    EXPECT_EQ(out, "snapshot_is_no_longer_valid -snapshot \"final\"\nsnapshot_is_valid -snapshot \"final\"\n");
    // Declaring a snapshot valid also marks it read-only in the store, so that it is not rewritten
    // while others rely on it.
    EXPECT_TRUE(kdb_is_read_only(*KHD_ROOT::get().get_kdb_service(), KHD_DESIGN::get_flat_block_full_path("final")));
    EXPECT_TRUE(KHD_DATABASE_UTILS::is_successful_compiled_snapshot(KHD_SNAPSHOT::FINALIZED));
    // The store keeps the mark: a save at the marked path is refused.
    KDB_BASIC_STATE other;
    EXPECT_FALSE(other.save(KHD_ROOT::get().get_kdb_service(), saved));
    EXPECT_EQ(other.get_last_error(), KDB_ERRC::READ_ONLY);

    // A new design holds nothing of the old one in memory, so what is found below must come from
    // the store.
    KHD_ROOT::get().destroy_design("");
    design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->open_flat_block("final", false));
    EXPECT_EQ(design->get_top_partition().get_partition_name(), "root_partition");
    ASSERT_TRUE(design->discover_partitions(design->get_flat_state().get_hdb()));
    EXPECT_EQ(design->get_partition_count(), 3);
    // Writing the snapshot again first withdraws its validity, then saves.
    EXPECT_TRUE(design->save_flat_block("final"));
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_valid(KHD_DESIGN::get_flat_block_full_path("final"),
                                                               KHD_SNAPSHOT::FINALIZED);

    // Withdrawing validity unmarks; with the switch on nothing is written.
    msg_set_ipc_mode(true);
    testing::internal::CaptureStdout();
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_no_longer_valid(
        KHD_DESIGN::get_flat_block_full_path("final"), KHD_SNAPSHOT::FINALIZED);
    // From here on both calls do nothing. The captured text therefore holds the one line from
    // before the switch, and the snapshot stays unmarked although it is declared valid once more.
    cfg_set_value("khd_disable_concurrent_analysis", "on");
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_valid(KHD_DESIGN::get_flat_block_full_path("final"),
                                                               KHD_SNAPSHOT::FINALIZED);
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_no_longer_valid(
        KHD_DESIGN::get_flat_block_full_path("final"), KHD_SNAPSHOT::FINALIZED);
    const std::string out2 = testing::internal::GetCapturedStdout();
    msg_set_ipc_mode(false);
    EXPECT_EQ(out2, "snapshot_is_no_longer_valid -snapshot \"final\"\n");
    EXPECT_FALSE(kdb_is_read_only(*KHD_ROOT::get().get_kdb_service(), KHD_DESIGN::get_flat_block_full_path("final")));
}

// One assignment value can hold several settings separated by semicolons. Opening the flat block
// splits "khd_from_settings=on;khd_level=4" and sets both values in the configuration.
TEST(KhdDesign, FlatBlockAppliesTheIniVarsAssignment)
{
    KHD_OPEN_PROJECT project({{"FAMILY", "Drovenal", ""}, {"385", "khd_from_settings=on;khd_level=4", ""}});
    project.notify_open();
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->open_flat_block("", true));
    EXPECT_TRUE(cfg_is_on("khd_from_settings"));
    EXPECT_EQ(cfg_get_int_value("khd_level", 0), 4);
    // The values live in the configuration and not in the design, so they would reach later tests
    // if they were not cleared.
    cfg_clear_value("khd_from_settings");
    cfg_clear_value("khd_level");
}

TEST(KhdDesign, MissingSnapshotWithoutSettingsPostsCannotLoad)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    EXPECT_FALSE(design->open_flat_block("placed", false));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{msg_format_line(
                  MSG_POST_TYPE_ERROR, 16546,
                  "Cannot load placed database - ensure all earlier stages of the compiler have completed.")}));
    // A failed open leaves no partition behind, not even the top one.
    EXPECT_EQ(design->get_partition_count(), 0);
}

// A request for an earlier snapshot is refused when only a final one exists that is not marked for
// reuse. Three messages follow in order: the warning about the final database, a warning saying
// how to produce the one required, and the error. The second depends on the snapshot asked for,
// hence the two rows.
TEST(KhdDesign, FinalSnapshotStandsInForAnEarlierOneOnlyWhenMarkedForReuse)
{
    KHD_OPEN_PROJECT project({{"FAMILY", "Drovenal", ""}});
    project.notify_open();
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->open_flat_block("", true));
    ASSERT_TRUE(design->save_flat_block("final"));
    const std::string not_for_recompile = msg_format_line(
        MSG_POST_TYPE_WARNING, 21954,
        "Imported or previously compiled 'finalized' database exists but is not the suitable database to load for "
        "this operation!");
    const struct
    {
        const char *snapshot;
        std::string required;
    } rows[] = {
        {"placed", msg_format_line(MSG_POST_TYPE_WARNING, 21956,
                                   "A 'placed' database is required and it can only be generated by running "
                                   "'Fitter' again with ENABLE_INTERMEDIATE_SNAPSHOTS KSF assignment enabled.")},
        {"synthesized", msg_format_line(MSG_POST_TYPE_WARNING, 21957,
                                        "A 'synthesized' database is required and it can only be generated by "
                                        "running 'Analysis & Synthesis' again.")},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.snapshot);
        // Each row starts with a fresh design, so that nothing opened or posted for the row before
        // can affect the result.
        KHD_ROOT::get().destroy_design("");
        design = KHD_ROOT::get().create_design("");
        msg_clear_recorded();
        EXPECT_FALSE(design->open_flat_block(r.snapshot, false));
        EXPECT_EQ(kvtest::posted_lines(),
                  (std::vector<std::string>{
                      not_for_recompile, r.required,
                      msg_format_line(MSG_POST_TYPE_ERROR, 16546,
                                      std::string("Cannot load ") + r.snapshot +
                                          " database - ensure all earlier stages of the compiler have completed.")}));
    }

    // Marked for reuse, the final snapshot serves an earlier request.
    KHD_ROOT::get().destroy_design("");
    design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->open_flat_block("", true));
    // The mark belongs to the state and is stored with it, so it has to be set before the save.
    static_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state()).set_reuse(true);
    ASSERT_TRUE(design->save_flat_block("final"));
    KHD_ROOT::get().destroy_design("");
    design = KHD_ROOT::get().create_design("");
    msg_clear_recorded();
    EXPECT_TRUE(design->open_flat_block("placed", false));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    // The request was for "placed"; the path shows that the state really is the final one and does
    // not pose as the earlier snapshot.
    EXPECT_EQ(design->get_flat_state().get_kdb_state()->get_path().get_snapshot(), "final");
}

// The flat block's snapshot choice reads each stored candidate's header; the
// state loaded is the chosen one's, and a chosen one whose header cannot be
// read fails its load, as a passed-over one fails the choice.
TEST(KhdDesign, FlatBlockIsLoadedAtTheSnapshotItsChoiceReadTheHeaderOf)
{
    KHD_OPEN_PROJECT project({{"FAMILY", "Drovenal", ""}});
    project.notify_open();
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->open_flat_block("", true));
    auto *flat = static_cast<KDB_BASIC_STATE *>(design->get_flat_state().get_kdb_state());
    // The marker model is saved with "placed" and removed again before "final" is saved. The list
    // of model names then tells which of the two was loaded.
    flat->put_model(new KDB_OPAQUE_MODEL("test_marker"), "marker");
    ASSERT_TRUE(design->save_flat_block("placed"));
    flat->remove_model("marker");
    flat->set_reuse(true);
    ASSERT_TRUE(design->save_flat_block("final"));

    // Captures the design by reference, so the checks after a call see the new one. Pointers into
    // the old design, such as flat, are dead after each call and have to be fetched again.
    const auto reopen = [&](const char *snapshot) {
        KHD_ROOT::get().destroy_design("");
        design = KHD_ROOT::get().create_design("");
        msg_clear_recorded();
        return design->open_flat_block(snapshot, false);
    };
    // synthesized: none; placed: not for reuse; final: for reuse.
    EXPECT_TRUE(reopen("synthesized"));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    flat = static_cast<KDB_BASIC_STATE *>(design->get_flat_state().get_kdb_state());
    EXPECT_EQ(flat->get_path().get_snapshot(), "final");
    EXPECT_TRUE(flat->get_reuse());
    EXPECT_EQ(flat->get_model_names(), std::vector<std::string>{"names"});
    // A snapshot that exists is loaded when asked for by name, even though it is not marked for
    // reuse; the mark counts only when it stands in for another.
    EXPECT_TRUE(reopen("placed"));
    EXPECT_EQ(static_cast<KDB_BASIC_STATE *>(design->get_flat_state().get_kdb_state())->get_model_names(),
              (std::vector<std::string>{"names", "marker"}));

    // Overwrites the header of the stored final snapshot, so that reading it fails from here on.
    kvtest::write_file(std::filesystem::path(KHD_ROOT::get().get_kdb_service()->state_folder(KHD_DESIGN::get_flat_block_full_path("final"))) /
                           "state.hdr",
                       "garbage");
    const auto cannot_load = [](const std::string &snapshot) {
        return msg_format_line(MSG_POST_TYPE_ERROR, 16546,
                               "Cannot load " + snapshot +
                                   " database - ensure all earlier stages of the compiler have completed.");
    };
    // The final snapshot is asked for directly, so no other is considered: the error comes without
    // warnings, and the state keeps CORRUPT as its last error.
    EXPECT_FALSE(reopen("final"));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{cannot_load("final")});
    EXPECT_EQ(static_cast<KDB_BASIC_STATE *>(design->get_flat_state().get_kdb_state())->get_last_error(),
              KDB_ERRC::CORRUPT);
    // With the header of "final" unreadable, its reuse mark cannot be seen. The request that
    // succeeded before now fails with the same messages as for a database not marked for reuse.
    EXPECT_FALSE(reopen("synthesized"));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  msg_format_line(MSG_POST_TYPE_WARNING, 21954,
                                  "Imported or previously compiled 'finalized' database exists but is not the "
                                  "suitable database to load for this operation!"),
                  msg_format_line(MSG_POST_TYPE_WARNING, 21957,
                                  "A 'synthesized' database is required and it can only be generated by running "
                                  "'Analysis & Synthesis' again."),
                  cannot_load("synthesized")}));
}

TEST(KhdDesign, ConfigurationModelIsLeftOutOfSavesWhereItIsNotSaved)
{
    KHD_OPEN_PROJECT project({{"FAMILY", "Drovenal", ""}});
    project.notify_open();
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->open_flat_block("", true));
    auto &flat = static_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state());
    flat.put_model(new KDB_OPAQUE_MODEL("dbcm_config"), "config");
    // The same state is saved twice: the configuration model is left out of "placed" but goes into
    // "final". Leaving it out affects the stored copy alone, and the model stays in memory for the
    // next save.
    for (const auto &[snapshot, stored_with_config] : {std::pair{"placed", false}, std::pair{"final", true}})
    {
        SCOPED_TRACE(snapshot);
        ASSERT_TRUE(design->save_flat_block(snapshot));
        EXPECT_TRUE(flat.has_model("config"));
        // A separate state is loaded from the store, because the one in memory still has the model
        // either way.
        KDB_BASIC_STATE stored;
        ASSERT_TRUE(stored.load(KHD_ROOT::get().get_kdb_service(), KHD_DESIGN::get_flat_block_full_path(snapshot),
                                true, nullptr));
        EXPECT_TRUE(stored.has_model("names"));
        EXPECT_EQ(stored.has_model("config"), stored_with_config);
    }
}

TEST(KhdDesign, TwoFamiliesOnTheCommandLineWarnAndTheLastIsUsed)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    // Setting the same option again adds a second value rather than replacing the first, which is
    // how the design can notice both.
    KHD_CLI::get().set("family", "Merrow");
    KHD_CLI::get().set("family", "Pellish");
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    ASSERT_TRUE(design->open_flat_block("", true));
    ASSERT_EQ(kvtest::posted_lines().size(), 1u);
    EXPECT_EQ(kvtest::posted_lines()[0],
              msg_format_line(MSG_POST_TYPE_WARNING, 18162,
                              "More than one device family has been specified on the command line. The last "
                              "specified family will be used."));
    // Not only the warning but also the effect is checked: the names of the flat block carry the
    // second family, Pellish.
    EXPECT_EQ(design->get_flat_state().get_hdb().find_single_option(380)->get_string_value(), "Pellish");
}
} // namespace
