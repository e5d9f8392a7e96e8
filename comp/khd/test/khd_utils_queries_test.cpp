/*
 * Checks read-only queries on designs, partitions and project assignments: partition classes, tree
 * lookups, device family, assignment lookups and the path of a reconfiguration file. Design
 * queries run on a design discovered from a list of assignments, while the settings queries need
 * just an open project and read its assignments. Projects are opened in nested scopes where
 * several are needed, so that one is gone before the next opens.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_settings_design_fixture.h"
#include "khd_utils_sys.h"
#include "kvfixtures.h"
#include "kvtest.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;

// Turns partitions into their paths, so a mismatch is reported as readable text and the order is
// compared as well.
std::vector<std::string> paths(const std::vector<const KHD_PARTITION *> &partitions)
{
    std::vector<std::string> out;
    for (const KHD_PARTITION *p : partitions)
        out.push_back(p->get_hpath());
    return out;
}

TEST(KhdUtilsQueries, PartitionClassesAndTreeLookups)
{
    // Each partition stands for one class: pr is only reconfigurable, both also has root partition
    // reuse, inner sits inside both, and plain is not reconfigurable. Only plain carries
    // assignment 1826, and of the two partitions tested for emptiness it is the empty one.
    KHD_SETTINGS_DESIGN f({{"PARTITION", "pr", "top|pr"},
                           {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|pr"},
                           {"PARTITION", "both", "top|both"},
                           {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|both"},
                           {"ROOT_PARTITION_REUSE", "ON", "top|both"},
                           {"PARTITION", "inner", "top|both|inner"},
                           {"PARTITION", "plain", "top|plain"},
                           {"1826", "ON", "top|plain"}});
    f.discover();
    KHD_DESIGN &d = *f.design;
    KHD_PARTITION *top = &d.get_top_partition();
    KHD_PARTITION *pr = d.get_partition(std::string("top|pr"));
    KHD_PARTITION *both = d.get_partition(std::string("top|both"));
    KHD_PARTITION *inner = d.get_partition(std::string("top|both|inner"));
    KHD_PARTITION *plain = d.get_partition(std::string("top|plain"));

    // The partition both is reconfigurable as well, but its root partition reuse keeps it out of
    // this list.
    EXPECT_EQ(paths(KHD_UTILS::get_non_cots_pr_partitions(d)), std::vector<std::string>{"top|pr"});
    EXPECT_TRUE(pr->is_reconfigurable_without_rebind());
    EXPECT_FALSE(both->is_reconfigurable_without_rebind());
    // inner has no reconfiguration assignment of its own; the answer comes from its parent both. A
    // null partition is accepted and gives false.
    EXPECT_TRUE(KHD_UTILS::is_contained_by_pr_partition(inner));
    EXPECT_FALSE(KHD_UTILS::is_contained_by_pr_partition(plain));
    EXPECT_FALSE(KHD_UTILS::is_contained_by_pr_partition(nullptr));
    EXPECT_TRUE(KHD_UTILS::partition_is_empty(*plain));
    EXPECT_FALSE(KHD_UTILS::partition_is_empty(*pr));

    // A partition counts as its own ancestor, so a pair of parent and child gives the parent in
    // either order. pr and inner meet only at the top, and a null argument gives null.
    EXPECT_EQ(KHD_UTILS::get_lowest_common_ancestor_partition(inner, inner), inner);
    EXPECT_EQ(KHD_UTILS::get_lowest_common_ancestor_partition(inner, both), both);
    EXPECT_EQ(KHD_UTILS::get_lowest_common_ancestor_partition(both, inner), both);
    EXPECT_EQ(KHD_UTILS::get_lowest_common_ancestor_partition(pr, inner), top);
    EXPECT_EQ(KHD_UTILS::get_lowest_common_ancestor_partition(inner, pr), top);
    EXPECT_EQ(KHD_UTILS::get_lowest_common_ancestor_partition(nullptr, pr), nullptr);

    EXPECT_EQ(KHD_UTILS::find_partition(d, "|"), top);
    EXPECT_EQ(KHD_UTILS::find_partition(d, "top|both|inner"), inner);
    // An instance path whose name space no partition holds has no owner:
    // not the partition whose instance encloses it.
    f.flat().create_instance_name_from_path("top|both|inner|x|y", f.flat().get_root(), true);
    EXPECT_EQ(KHD_UTILS::find_partition(d, "top|both|inner|x|y"), nullptr);
    EXPECT_EQ(KHD_UTILS::find_partition(d, "top|nowhere"), nullptr);

    EXPECT_EQ(KHD_UTILS::get_family(d), DEV_FAMILY_DROVENAL);

    // The PARTITION options with their targets, in tree order.
    HDB_MODEL model(kvfixtures::build_instance_tree("top|a 1810=a\ntop|a|b 1810=b\n| 1810=t\n").top);
    std::vector<std::string> targets;
    for (const HDB_ASSIGNMENT *assignment : KHD_UTILS::get_partition_option_assignments(model))
        targets.push_back(assignment->get_target());
    EXPECT_EQ(targets, (std::vector<std::string>{"top|a", "top|a|b"}));

    // Asked before and after adding the state, so the change in the answer can only come from that
    // one partition.
    EXPECT_FALSE(KHD_UTILS::has_bbic_partitions(d));
    plain->add_state(KHD_PARTITION::BBIC);
    EXPECT_TRUE(KHD_UTILS::has_bbic_partitions(d));
}

TEST(KhdUtilsQueries, FamilyWithoutChipOrNamesIsInvalid)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    // The design is created directly and never discovered, so it has neither a chip nor names to
    // take a family from.
    KHD_DESIGN &d = *KHD_ROOT::get().create_design("");
    EXPECT_EQ(KHD_UTILS::get_family(d), DEV_FAMILY_INVALID);
}

TEST(KhdUtilsQueries, SettingsLookups)
{
    struct CASE
    {
        std::vector<A> assignments;
        bool kdb_file;
    };
    // The extension is compared without regard to case and must end the value, so "x.kdbx" fails.
    // The assignment must also target the root: the same file on top|a does not count.
    const CASE cases[] = {
        {{{"KDB_FILE_PARTITION", "x.KDB", "|"}}, true},
        {{{"KDB_FILE_PARTITION", "dir/x.kdb", "|"}}, true},
        {{{"KDB_FILE_PARTITION", "x.kdbx", "|"}}, false},
        {{{"KDB_FILE_PARTITION", "x.kdb", "top|a"}}, false},
        {{}, false},
    };
    for (const CASE &c : cases)
    {
        KHD_OPEN_PROJECT project(c.assignments);
        EXPECT_EQ(KHD_UTILS::assignment_names_kdb_file(), c.kdb_file);
    }

    // top|cd is there to catch plain prefix matching: it begins with the characters of top|c but
    // does not lie below it, so top|c must still be a leaf.
    KHD_OPEN_PROJECT project({{"FAMILY", "Sarndel"},
                              {"PARTITION", "a", "top|a"},
                              {"PARTITION", "b", "top|a|b"},
                              {"PARTITION", "c", "top|cd"},
                              {"PRESERVE", "final", "|"}});
    EXPECT_EQ(KHD_UTILS::get_acf_global_assignment(ACF_VARIABLE_TYPE_FAMILY)->get_value(), "Sarndel");
    // PRESERVE is set, but on the target "|". That makes it an instance assignment, so the global
    // lookup finds nothing.
    EXPECT_EQ(KHD_UTILS::get_acf_global_assignment(ACF_VARIABLE_TYPE_PRESERVE), nullptr);
    EXPECT_EQ(KHD_UTILS::get_acf_instance_assignment(ACF_VARIABLE_TYPE_PARTITION, "top|a|b")->get_value(), "b");
    EXPECT_EQ(KHD_UTILS::get_acf_instance_assignments(ACF_VARIABLE_TYPE_PARTITION).size(), 3u);
    // The tree top's empty path looks up the root target.
    auto tree = kvfixtures::build_instance_tree("top|a\n");
    EXPECT_EQ(KHD_UTILS::get_acf_instance_assignment(ACF_VARIABLE_TYPE_PRESERVE, tree.top->get_root())->get_value(),
              "final");
    EXPECT_EQ(KHD_UTILS::get_acf_instance_assignment(ACF_VARIABLE_TYPE_PARTITION, &tree.instance("top|a"))->get_value(),
              "a");
    // A path is a leaf when no partition assignment lies below it, and top|a has top|a|b. The path
    // itself need not be a partition, as top|c shows, and the root counts as a leaf even with
    // partitions under it.
    EXPECT_FALSE(KHD_UTILS::is_leaf_partition_path("top|a"));
    EXPECT_TRUE(KHD_UTILS::is_leaf_partition_path("top|a|b"));
    EXPECT_TRUE(KHD_UTILS::is_leaf_partition_path("top|c"));
    EXPECT_TRUE(KHD_UTILS::is_leaf_partition_path("|"));
}

TEST(KhdUtilsQueries, ReconfigurationFilesResolvePerProject)
{
    // Both files share the name cfg.txt, so only the folder in the result tells which project's
    // assignment was used. The directory is declared first and so outlives the projects that point
    // into it.
    kvtest::TEMP_DIR files;
    kvtest::write_file(files.path() / "one" / "cfg.txt", "1");
    kvtest::write_file(files.path() / "two" / "cfg.txt", "2");
    const std::string one = (files.path() / "one" / "cfg.txt").string();
    const std::string two = (files.path() / "two" / "cfg.txt").string();
    {
        KHD_OPEN_PROJECT project({{"82", one}});
        // Only the file name is matched against the assignment: "ip/cfg.txt" finds the assigned
        // file although its folder differs. A name that no assignment carries gives nullopt.
        EXPECT_EQ(KHD_UTILS::get_resolved_hssi_reconfig_settings_file_path("ip/cfg.txt"), std::filesystem::path(one));
        EXPECT_EQ(KHD_UTILS::get_resolved_hssi_reconfig_settings_file_path("ip/other.txt"), std::nullopt);
    }
    {
        // Another project: its own assignment, not the first project's.
        KHD_OPEN_PROJECT project({{"82", two}}, "other");
        EXPECT_EQ(KHD_UTILS::get_resolved_hssi_reconfig_settings_file_path("cfg.txt"), std::filesystem::path(two));
    }
    {
        // The names match here, but no such file was written, so a matching assignment alone is
        // not enough.
        KHD_OPEN_PROJECT project({{"82", (files.path() / "missing.txt").string()}}, "third");
        EXPECT_EQ(KHD_UTILS::get_resolved_hssi_reconfig_settings_file_path("missing.txt"), std::nullopt);
    }
}
} // namespace
