/*
 * Checks which partition names are accepted and exactly what is posted when one is refused. Three
 * rules are involved: a limit of 128 characters that needs an open project, a pattern for
 * identifiers, and the fixed name of the root partition. A flag turns the posted error into a
 * warning without changing the answer. The first test passes names as text, the second passes
 * partitions whose names come from their own data.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "kvfixtures.h"
#include "kvtest.h"

namespace
{
// The expected texts are written out in this file instead of being taken from the message
// factories, so a change of wording in the catalogue shows up as a failure.
std::string too_long(const std::string &name)
{
    return "The length of the partition name \"" + name + "\" exceeds maximum allowed length 128 characters.";
}

std::string illegal(const std::string &name)
{
    return "Illegal partition name \"" + name + "\".";
}

const std::string ROOT_TEXT =
    "You cannot rename the root partition (\"|\"). The root partition name must be \"root_partition\". Remove any "
    "setting(s) in the Design Partitions Window or .ksf assignment(s) that alters the name of the "
    "\"root_partition\".";

TEST(KhdPartitionNames, NamingRules)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    // One character over the limit; the case with 128 characters below is the longest that passes.
    const std::string long_name(129, 'a');
    // 129 characters with a bad first one, so it breaks both rules. Both messages are expected,
    // length before pattern, which shows that the first refusal does not end the check.
    const std::string long_bad = "_" + std::string(128, 'b');
    // Far beyond the limit, as an archive or an import may name it.
    const std::string huge = "a" + std::string(200000, '1');
    const std::string huge_bad = huge + "-";
    struct CASE
    {
        std::string name;
        bool ok;
        // Holds ids and texts without a type, because each case is run once as an error and once
        // as a warning.
        std::vector<std::pair<uint32_t, std::string>> posted;
    };
    const std::vector<CASE> cases = {
        {"a", true, {}},
        {"a1_b", true, {}},
        {std::string(128, 'c'), true, {}},
        {"1a", false, {{18820, illegal("1a")}}},
        {"_a", false, {{18820, illegal("_a")}}},
        {"a-b", false, {{18820, illegal("a-b")}}},
        {"a b", false, {{18820, illegal("a b")}}},
        {"", false, {{18820, illegal("")}}},
        {long_name, false, {{18977, too_long(long_name)}}},
        {long_bad, false, {{18977, too_long(long_bad)}, {18820, illegal(long_bad)}}},
        {huge, false, {{18977, too_long(huge)}}},
        {huge_bad, false, {{18977, too_long(huge_bad)}, {18820, illegal(huge_bad)}}},
    };
    // Without an open project there is no database limit: the pattern rule
    // alone applies.
    auto check = [&](bool with_limit) {
        for (bool as_warning : {false, true})
        {
            for (const CASE &c : cases)
            {
                // Cleared for each case, as the posted lines are compared as a complete list.
                msg_clear_recorded();
                std::vector<std::string> expected;
                for (const auto &[id, text] : c.posted)
                    if (with_limit || id != 18977)
                        expected.push_back(
                            msg_format_line(as_warning ? MSG_POST_TYPE_WARNING : MSG_POST_TYPE_ERROR, id, text));
                // With no project the length message is left out of the expected lines, and the
                // name is valid if none remain: long_name now passes, while long_bad still fails
                // with 18820.
                EXPECT_EQ(KHD_DATABASE_UTILS::valid_partition_name(c.name, as_warning),
                          with_limit ? c.ok : expected.empty())
                    << c.name << (with_limit ? "" : " (no project)");
                EXPECT_EQ(kvtest::posted_lines(), expected) << c.name << (with_limit ? "" : " (no project)");
            }
        }
    };
    check(true);
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
    check(false);
    // The project must be open again for the next check to mean anything, since without one the
    // long name passes anyway.
    ASSERT_EQ(ACF_MANAGER::get_acf_manager()->open_project(project.dir.str(), project.dir.project(),
                                                           project.dir.revision()),
              ACF_MANAGER::LEGAL);
    project.notify_open();

    // Without the length check a long identifier passes.
    cfg_set_value("khd_enable_partition_name_length_check", "off");
    EXPECT_TRUE(KHD_DATABASE_UTILS::valid_partition_name(long_name, false));

    msg_clear_recorded();
    EXPECT_TRUE(KHD_DATABASE_UTILS::valid_root_partition_name("root_partition", false));
    // The comparison is case-sensitive, so a capital R is enough for a refusal.
    EXPECT_FALSE(KHD_DATABASE_UTILS::valid_root_partition_name("Root_partition", false));
    EXPECT_FALSE(KHD_DATABASE_UTILS::valid_root_partition_name("top", true));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{msg_format_line(MSG_POST_TYPE_ERROR, 19481, ROOT_TEXT),
                                        msg_format_line(MSG_POST_TYPE_WARNING, 19481, ROOT_TEXT)}));
}

TEST(KhdPartitionNames, RulesForAPartition)
{
    KHD_OPEN_PROJECT project;
    project.notify_open();
    auto tree = kvfixtures::build_instance_tree("top|a\n");
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    KHD_PARTITION *top =
        design->create_partition(tree.top->get_root(), KDB_VLNV("user", "top", "root_partition", "1.0"));
    // The instance is called a but the partition a-b, so a refusal shows that the partition's own
    // name is checked, not the instance's.
    KHD_PARTITION *a = design->create_partition(&tree.instance("top|a"), KDB_VLNV("user", "top", "a-b", "1.0"));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(a, nullptr);
    msg_clear_recorded();

    EXPECT_FALSE(KHD_DATABASE_UTILS::valid_partition_name(a, true));
    EXPECT_TRUE(KHD_DATABASE_UTILS::valid_partition_name(top, false));
    // A root assignment naming another partition is refused once, before the
    // partition's own name is looked at.
    tree.top->get_root()->set_string_option(1810, "other");
    EXPECT_FALSE(KHD_DATABASE_UTILS::valid_partition_name(top, false));
    // Only the option changes between the refusal and this call, which ties the refusal to the
    // assignment and not to the partition.
    tree.top->get_root()->set_string_option(1810, "root_partition");
    EXPECT_TRUE(KHD_DATABASE_UTILS::valid_partition_name(top, false));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{msg_format_line(MSG_POST_TYPE_WARNING, 18820, illegal("a-b")),
                                        msg_format_line(MSG_POST_TYPE_ERROR, 19481, ROOT_TEXT)}));
    // A null partition is a broken precondition and raises an internal error; it does not count as
    // a refused name that returns false.
    EXPECT_INTERNAL_ERROR(KHD_DATABASE_UTILS::valid_partition_name(static_cast<const KHD_PARTITION *>(nullptr), false),
                          "partition != nullptr");
}
} // namespace
