/*
 * Puts IP instances into a small partitioned design and checks where they may lie: periphery IP in
 * the root partition, and external memory interface IP together in one partition that has no
 * partition inside an instance. An instance is recognised by the component name that the design
 * helper stores on it. The expected errors and their indented sub-lines are built by small helpers
 * and compared in order, so the tests also fix the order of the reports. Settings that switch a
 * check off are cleared again in the same test.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_design_fixture.h"
#include "khd_check_design_sys.h"
#include "khd_check_ip_placement.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_database.h"
#include "switchreader/switchreader.h"

namespace
{
using LINES = std::vector<std::string>;

// A design of partitions a, a|in and b below the top, with IP instances
// added by path and component name.
struct IP_DESIGN : KHD_CHECK_DESIGN_FIXTURE
{
    // Partition in is nested inside a, which lets a test put an IP instance around a partition.
    // Counting the root, the design has four partitions.
    IP_DESIGN()
        : KHD_CHECK_DESIGN_FIXTURE("Sarndel",
                                   {{"PARTITION", "a", "top|a"}, {"PARTITION", "b", "top|b"}, {"PARTITION", "in",
                                                                                               "top|a|in"}})
    {
    }
    HDB_NAMESPACE &ns() { return design->get_flat_state().get_hdb(); }
    void ip(const std::string &path, const std::string &component)
    {
        // A failed ASSERT returns from this helper only, so the calling test would still go on to
        // its own checks.
        HDB_INSTANCE_NAME *i = ns().create_instance_name_from_path(path, ns().get_design_root(), true);
        ASSERT_NE(i, nullptr);
        // The option has to exist before an argument can be set on it. Its value is a plain
        // marker; the component name travels in the library argument.
        i->set_string_option(109, "ip");
        i->find_single_option_for_update(109)->get_assignment().set_argument(ACF_ARGUMENT_TYPE_LIBRARY, component);
    }
};

std::string error(uint32_t id, const std::string &text) { return msg_format_line(MSG_POST_TYPE_ERROR, id, text); }
// Sub-messages are expected as info lines indented by two spaces, which sets them apart from the
// error they belong to.
std::string sub(uint32_t id, const std::string &text) { return "  " + msg_format_line(MSG_POST_TYPE_INFO, id, text); }
std::string not_in_root(const std::string &kind)
{
    return error(19733, "The following instances of " + kind +
                            " periphery IP are not in the root partition. Remove any instances of this IP in a "
                            "non-root partition.");
}
std::string hierarchy(const std::string &path) { return sub(19319, "IP hierarchy: \"" + path + "\"."); }

TEST(KhdIpPlacement, PeripheryIpBelongsInTheRootPartition)
{
    IP_DESIGN f;
    // Of the three transceiver instances x1 and x2 lie directly in the root partition, so the
    // error below names only x3.
    f.ip("top|x1", "lumeta_xcvr_native_a");
    f.ip("top|x2", "lumeta_xcvr_fpll_b");
    f.ip("top|b|x3", "lumeta_xcvr_atx_pll_c");
    // A traffic generator of the memory interface is exempt wherever it is.
    f.ip("top|a|t", "lumeta_emif_tg_awl_1");
    // l2 is added before l1 but reported after it, because the report follows the walk over the
    // names, where a comes before b.
    f.ip("top|b|l2", "lumeta_lvds_rx");
    f.ip("top|a|l1", "lumeta_lvds_tx");
    EXPECT_FALSE(f.design->get_db_utils().check_ip_things_are_in_root_partition(&f.ns()));
    EXPECT_EQ(posted_lines_with_subs(),
              (LINES{not_in_root("HSSI Transceiver"), hierarchy("top|b|x3"), not_in_root("LVDS"),
                     hierarchy("top|a|l1"), hierarchy("top|b|l2")}));
    // The count is exact: one exempt instance writes this line six times in one run, so a change
    // in how often the instances are examined shows up here.
    const LINES debug = kvtest::debug_lines("KHD");
    EXPECT_EQ(std::count(debug.begin(), debug.end(),
                         "The lumeta_emif_tg_awl_1 IP library is exempt from the requirement of being in the root "
                         "partition"),
              6);

    msg_clear_recorded();
    // The skip setting ends the check before it examines an instance: even the exemption line for
    // the traffic generator is absent from the debug output.
    cfg_set_value("khd_skip_periphery_ip_in_root_drc", "on");
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_ip_things_are_in_root_partition(f.ns()));
    cfg_clear_value("khd_skip_periphery_ip_in_root_drc");
    EXPECT_EQ(kvtest::posted_lines(), LINES{});
    EXPECT_EQ(kvtest::debug_lines("KHD"), LINES{});

    // Kind by kind, each in walk order (partitions a and b were made first).
    EXPECT_EQ(KHD_CHECK_DESIGN::get_any_ips_in_partition(f.ns()),
              (LINES{"top|b|x3", "top|x1", "top|x2", "top|a|l1", "top|b|l2"}));
}

TEST(KhdIpPlacement, OneKindSharesOnePartitionWithoutPartitionsInside)
{
    const std::string diff = error(19315, "External Memory interface related IPs are not in the same partition.");
    const std::string affected = error(19323, "The following partitioning on IP hierarchies are affected.");
    auto bad = [](const std::string &path) { return sub(19324, "Partition: \"" + path + "\"."); };
    {
        // Only the third lies elsewhere: every instance's partition is bad.
        IP_DESIGN f;
        f.ip("top|b|m1", "lumeta_emif_0");
        f.ip("top|b|m2", "lumeta_emif_1");
        f.ip("top|m3", "lumeta_emif_2");
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_ip_things_are_in_same_partition(f.ns()));
        // Partition top|b is listed once although two of the instances lie in it, and the root
        // partition is shown as "|".
        EXPECT_EQ(posted_lines_with_subs(), (LINES{diff, hierarchy("top|b|m1"), hierarchy("top|b|m2"),
                                                   hierarchy("top|m3"), affected, bad("top|b"), bad("|")}));
        // The debug line pairs m3 with m2, the instance just before it, and not with m1.
        const LINES debug = kvtest::debug_lines("KHD");
        EXPECT_NE(std::find(debug.begin(), debug.end(), "  Bad: Key IP top|b|m2 and top|m3 in diff partition"),
                  debug.end());
    }
    {
        // One partition, with a partition inside an instance.
        IP_DESIGN f;
        // The first instance is top|a itself, so both instances share partition top|a. What fails
        // is top|a|in, which lies inside the first instance.
        f.ip("top|a", "lumeta_emif_0");
        f.ip("top|a|m2", "lumeta_emif_1");
        EXPECT_FALSE(f.design->get_db_utils().check_ip_things_are_in_same_partition(&f.ns()));
        // The heading is the same as for instances in different partitions; only the partition
        // listed as affected tells the two cases apart.
        EXPECT_EQ(posted_lines_with_subs(),
                  (LINES{diff, hierarchy("top|a"), hierarchy("top|a|m2"), affected, bad("top|a|in")}));
    }
    {
        IP_DESIGN f;
        // Partition b has no partition inside it, so two instances there meet both conditions.
        f.ip("top|b|m1", "lumeta_emif_0");
        f.ip("top|b|m2", "lumeta_emif_1");
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_ip_things_are_in_same_partition(f.ns()));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
    }
}

TEST(KhdIpPlacement, TheRootCheckRunsAfterSynthesisUnlessSwitchedOff)
{
    IP_DESIGN f;
    // An HBM instance counts as periphery IP too, and b is not the root partition.
    f.ip("top|b|h", "lumeta_hbm_0");
    EXPECT_FALSE(KHD_CHECK_DESIGN::syn_post_uniquify_design_check(*f.design, DEV_FAMILY_SARNDEL));
    EXPECT_EQ(posted_heads(), LINES{"Error (19733)"});
    msg_clear_recorded();
    // With this setting at "off" the root check is left out, so the same misplaced instance gets
    // through the whole post-synthesis check.
    cfg_set_value("khd_disable_ips_in_root_partition_check", "off");
    EXPECT_TRUE(KHD_CHECK_DESIGN::syn_post_uniquify_design_check(*f.design, DEV_FAMILY_SARNDEL));
    cfg_clear_value("khd_disable_ips_in_root_partition_check");
}
} // namespace
