/*
 * Feeds small projects, made from lists of settings, to the KHD_UTILS partition checks and
 * compares the answers and the exact texts. The first check returns its text through a string
 * argument, while the support and inheritance checks post messages that the tests read back from a
 * shared record. That record, the configuration values and the cached partitions switch outlive a
 * single check, so the tests clear them between steps. Settings and source files are in place
 * before discover() runs, while identities and some options are changed after it on the finished
 * partitions.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_settings_design_fixture.h"
#include "khd_utils_internal.h"
#include "khd_utils_sys.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "switchreader/switchreader.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;

// The check hands these texts back with %s still in place, so the cases compare them without
// filling in a path.
const char *const RULE_1 = "The PARTIAL RECONFIGURATION partition '%s' cannot be EMPTY.";
const char *const RULE_2 = "The RESERVED CORE partition '%s' cannot be EMPTY.";
// RULE_3 and RULE_4 are two views of one conflict: with PRESERVE on top|a and an import on
// top|a|b, asking about top|a gives RULE_3 and asking about top|a|b gives RULE_4.
const char *const RULE_3 = "A KDB_FILE_PARTITION assignment has been applied to a descendant of '%s'. This is "
                           "incompatible with a PRESERVE directive that is applied to the partition.";
const char *const RULE_4 = "A PRESERVE assignment has been applied to an ancestor of '%s'. This is incompatible "
                           "with a KDB_FILE_PARTITION assignment that is applied to the partition.";
const char *const RULE_5 = "The EMPTY assignment has been applied to '%s' or one of its descendants. This is "
                           "incompatible with a KDB_FILE_PARTITION assignment that is applied to an ancestor or "
                           "descendant partition.";
const char *const RULE_6 = "The EMPTY assignment has been applied to '%s' or one of its descendants. This is "
                           "incompatible with a PRESERVE directive that is applied to an ancestor or descendant "
                           "partition.";
const char *const RULE_7 = "The partition at '%s' has a child partition and therefore cannot be EMPTY.";
const char *const RULE_8 =
    "A partition has a preservation directive on one of its ancestor partitions at a snapshot later than its own.";

// A compatible path gives true and leaves the string alone; a conflict gives false and the rule's
// text. Nothing is posted either way, so reporting is up to the caller.
TEST(KhdPartitionAttributes, RulesInOrder)
{
    struct CASE
    {
        const char *what;
        // An entry holds name, value and target path; 1826 is the assignment that the messages
        // call EMPTY.
        std::vector<A> assignments;
        // The path asked about need not carry an assignment itself: the first RULE_8 case asks
        // about top|c while the clashing pair sits on top|a and top|a|b.
        std::string path;
        const char *message; // null: compatible
    };
    // Being below a partition takes a separator for RULE_3, RULE_4 and RULE_7: top|ab is no child
    // of top|a although the text starts alike. RULE_5 relates plain text prefixes too, so EMPTY on
    // top|a|b clashes with an import on top|a|bc. RULE_8 compares snapshots without regard to
    // case: routed or final above placed is refused, while synthesized above final and placed
    // above PLACED pass. It is waived when the path asked about is itself a PR partition.
    const std::vector<CASE> cases = {
        {"EMPTY alone on a leaf", {{"1826", "ON", "top|a"}}, "top|a", nullptr},
        {"EMPTY above a child partition", {{"1826", "ON", "top|a"}, {"PARTITION", "b", "top|a|b"}}, "top|a", RULE_7},
        {"a partition that merely starts alike is no child",
         {{"1826", "ON", "top|a"}, {"PARTITION", "ab", "top|ab"}},
         "top|a",
         nullptr},
        {"EMPTY with a preserved descendant", {{"1826", "ON", "top|a"}, {"PRESERVE", "final", "top|a|b"}}, "top|a",
         RULE_6},
        {"PRESERVE above an imported child",
         {{"PRESERVE", "final", "top|a"}, {"KDB_FILE_PARTITION", "b.kdb", "top|a|b"}},
         "top|a",
         RULE_3},
        {"imported below a preserved parent",
         {{"PRESERVE", "final", "top|a"}, {"KDB_FILE_PARTITION", "b.kdb", "top|a|b"}},
         "top|a|b",
         RULE_4},
        {"a raw-prefix target is not strictly below",
         {{"PRESERVE", "final", "top|a|b"}, {"KDB_FILE_PARTITION", "x.kdb", "top|a|bc"}},
         "top|a|b",
         nullptr},
        {"a preserved raw prefix is not strictly above",
         {{"PRESERVE", "final", "top|a"}, {"KDB_FILE_PARTITION", "x.kdb", "top|ab"}},
         "top|ab",
         nullptr},
        {"a raw-prefix target is related", {{"1826", "ON", "top|a|b"}, {"KDB_FILE_PARTITION", "x.kdb", "top|a|bc"}},
         "top|a|b",
         RULE_5},
        {"PR and EMPTY on the partition",
         {{"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|a"}, {"1826", "ON", "top|a"}},
         "top|a",
         RULE_1},
        {"PR elsewhere does not make an EMPTY partition PR",
         {{"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|b"}, {"1826", "ON", "top|a"}},
         "top|a",
         nullptr},
        {"reserved core in lower case, targets differing in case",
         {{"ROOT_PARTITION_REUSE", "on", "TOP|A"}, {"1826", "ON", "top|a"}},
         "top|a",
         RULE_2},
        {"PRESERVE ROUTED above placed", {{"PRESERVE", "ROUTED", "top|a"}, {"PRESERVE", "placed", "top|a|b"}},
         "top|c", RULE_8},
        {"the same with the partition PR",
         {{"PRESERVE", "ROUTED", "top|a"}, {"PRESERVE", "placed", "top|a|b"},
          {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|c"}},
         "top|c",
         nullptr},
        {"a parent preserved earlier is fine", {{"PRESERVE", "synthesized", "top|a"}, {"PRESERVE", "final", "top|a|b"}},
         "top|c", nullptr},
        {"a parent preserved at the same snapshot is fine",
         {{"PRESERVE", "placed", "top|a"}, {"PRESERVE", "PLACED", "top|a|b"}},
         "top|c",
         nullptr},
        {"a PRESERVE value naming no snapshot is left out",
         {{"PRESERVE", "latest", "top|a"}, {"PRESERVE", "placed", "top|a|b"}},
         "top|c",
         nullptr},
        {"the top preserved later than a child", {{"PRESERVE", "final", "|"}, {"PRESERVE", "placed", "top|a"}}, "top|c",
         RULE_8},
        {"the top partition is always a leaf", {{"1826", "ON", "|"}, {"PARTITION", "a", "top|a"}}, "|", nullptr},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that one case's project goes out of scope before the next
        // one opens.
        KHD_OPEN_PROJECT project(with_family(c.assignments));
        // A marker text, so that a compatible case can show the string was not even cleared.
        std::string message = "unchanged";
        EXPECT_EQ(KHD_UTILS::check_for_incompatible_partition_attributes(c.path, message), c.message == nullptr);
        EXPECT_EQ(message, c.message ? c.message : "unchanged");
        EXPECT_TRUE(msg_recorded().empty());
    }
    // An empty path is a broken precondition, raised as an internal error and not as an
    // incompatibility.
    KHD_OPEN_PROJECT project;
    std::string message;
    EXPECT_INTERNAL_ERROR(KHD_UTILS::check_for_incompatible_partition_attributes("", message), "!hpath.empty()");
}

TEST(KhdPartitionSupport, UserPartitionsNeedTheFamilyTraitOrTheSwitch)
{
    const std::string refused = error_line(19793, "User defined partitions are not supported for the current device "
                                                  "family.");
    // Forgets a reading that an earlier test in the same process may have left behind.
    KHD_UTILS::reset_enable_partitions_switch_for_testing();
    {
        // Without a PARTITION assignment there is nothing to refuse, so the family that fails
        // further down passes here.
        KHD_SETTINGS_DESIGN only_root({});
        only_root.discover();
        EXPECT_TRUE(KHD_UTILS::check_partitions_supported_for_family(*only_root.design, DEV_FAMILY_DROVENAL));
    }
    // One design is asked about with two families, so the differing answers come from the family
    // argument alone.
    KHD_SETTINGS_DESIGN f({{"PARTITION", "u1", "top|u1"}});
    f.discover();
    EXPECT_TRUE(KHD_UTILS::check_partitions_supported_for_family(*f.design, DEV_FAMILY_SARNDEL));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    EXPECT_FALSE(KHD_UTILS::check_partitions_supported_for_family(*f.design, DEV_FAMILY_DROVENAL));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{refused});

    // The switch is read once per process: setting it later changes nothing
    // until the reading is forgotten.
    cfg_set_value("khd_enable_partitions", "on");
    msg_clear_recorded();
    EXPECT_FALSE(KHD_UTILS::check_partitions_supported_for_family(*f.design, DEV_FAMILY_DROVENAL));
    KHD_UTILS::reset_enable_partitions_switch_for_testing();
    // The design and the family are those just refused; the fresh reading of the switch is what
    // turns the answer.
    EXPECT_TRUE(KHD_UTILS::check_partitions_supported_for_family(*f.design, DEV_FAMILY_DROVENAL));
    // Both steps are needed: clearing the value alone would leave the cached "on" in force for
    // later tests.
    cfg_clear_value("khd_enable_partitions");
    KHD_UTILS::reset_enable_partitions_switch_for_testing();
}

TEST(KhdPartitionSupport, RootPartitionFileNeedsAUserPartitionDirectlyBelowTheTop)
{
    const std::string refused =
        error_line(19794, "No user-defined partition found in design. For a design with a KDB_FILE assignment "
                          "applied to the root partition, there must be at least one user-defined reconfigurable "
                          "design partition.");
    struct CASE
    {
        const char *what;
        bool file;
        // Directly below is counted in partitions, not in path levels. When this is true, top|a is
        // a plain instance, so the user partition top|a|b has the top as its parent partition.
        // When it is false, top|a becomes a partition too and pushes top|a|b down to the second
        // level.
        bool direct_user_child;
        bool ok;
    };
    const CASE cases[] = {
        {"file and a user partition only two levels down", true, false, false},
        {"file and a user partition below the top", true, true, true},
        {"no file", false, false, true},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        KHD_SETTINGS_DESIGN f({{"PARTITION", "b", "top|a|b"}});
        if (!c.direct_user_child)
        {
            // A partition made by the tools (not from the settings) between.
            HDB_INSTANCE_NAME *a = f.flat().create_instance_name_from_path("top|a", f.flat().get_root(), true);
            // Option 1810 is the PARTITION option. It is set before discover() so that top|a is
            // found as a partition.
            a->set_string_option(1810, "a");
        }
        if (c.file)
        {
            // The first two entries differ from the last in letter case or in number; the last is
            // the one the second half of the test uses alone.
            f.flat().add_source_file(42, "root_partition.KDB");
            f.flat().add_source_file(7, "root_partition.kdb");
            f.flat().add_source_file(42, "root_partition.kdb");
        }
        f.discover();
        EXPECT_EQ(KHD_UTILS::check_root_kdb_file_has_user_partition(*f.design), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.ok ? std::vector<std::string>{} : std::vector<std::string>{refused});
    }

    // The tool-created debug partition is no user partition for this rule.
    KHD_SETTINGS_DESIGN f({{"PARTITION", "dbg", "top|dbg"}});
    f.flat().add_source_file(42, "root_partition.kdb");
    f.discover();
    KHD_PARTITION *dbg = f.design->get_partition(std::string("top|dbg"));
    ASSERT_NE(dbg, nullptr);
    auto names = kvfixtures::build_instance_tree("top|x ns\n");
    // The root is fetched before the tree is released from names. The pointer stays in use
    // afterwards, because the loop below sets option 1825 through it while the partition's state
    // holds the model.
    HDB_INSTANCE_NAME *names_root = names.top->get_root();
    static_cast<KDB_BASIC_STATE &>(*dbg->get_state(KHD_PARTITION::DEFAULT)->get_kdb_state())
        .put_model(names.release_as_model().release());
    for (const bool debug : {false, true})
    {
        SCOPED_TRACE(debug);
        // The partition tree is not discovered again, so the check has to read the option from the
        // partition's own model at call time. With it on, top|dbg no longer counts and the design
        // has no user partition left.
        names_root->set_bool_option(1825, debug);
        msg_clear_recorded();
        EXPECT_EQ(KHD_UTILS::check_root_kdb_file_has_user_partition(*f.design), !debug);
        EXPECT_EQ(kvtest::posted_lines(), debug ? std::vector<std::string>{refused} : std::vector<std::string>{});
    }
}

TEST(KhdPreservationInheritance, ChildEarlierThanALaterPreservedParentIsRefused)
{
    KHD_SETTINGS_DESIGN f({{"PARTITION", "u1", "top|u1"},
                           {"PARTITION", "c", "top|u1|c"},
                           {"PARTITION", "pr", "top|u1|pr"},
                           {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|u1|pr"}});
    f.discover();
    const KHD_PARTITION &child = *f.design->get_partition(std::string("top|u1|c"));
    const KHD_PARTITION &pr = *f.design->get_partition(std::string("top|u1|pr"));
    const KHD_SNAPSHOT placed = KHD_SNAPSHOT::PLACED, routed = KHD_SNAPSHOT::ROUTED,
                       synthesized = KHD_SNAPSHOT::SYNTHESIZED;

    // The child is at placed and its parent at routed. Refusal needs the child earlier than the
    // parent and also the parent later than the last argument: with synthesized there the call
    // fails, with routed there it passes.
    EXPECT_FALSE(KHD_UTILS::validate_preservation_inheritance(child, placed, routed, synthesized));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{error_line(
                  18107, "Partition \"top|u1\" is preserved at snapshot \"routed\", however child partition "
                         "\"top|u1|c\" is preserved at earlier snapshot \"placed\". Modify your design so that child "
                         "partitions contain preservation directives later than their parent partitions.")});
    // Emptied here so that the final check of the record covers just the accepted calls.
    msg_clear_recorded();
    // A PR partition is exempt, although it has the same parent and the same snapshots as the
    // refused child.
    EXPECT_TRUE(KHD_UTILS::validate_preservation_inheritance(pr, placed, routed, synthesized));
    EXPECT_TRUE(KHD_UTILS::validate_preservation_inheritance(child, routed, routed, synthesized));
    EXPECT_TRUE(KHD_UTILS::validate_preservation_inheritance(child, placed, routed, routed));
    // The top partition has no parent to be compared with.
    EXPECT_TRUE(KHD_UTILS::validate_preservation_inheritance(f.design->get_top_partition(), placed, routed,
                                                             synthesized));
    // This value takes effect at once, with no cached reading to reset, unlike
    // khd_enable_partitions.
    cfg_set_value("khd_inherit_preservation", "off");
    EXPECT_TRUE(KHD_UTILS::validate_preservation_inheritance(child, placed, routed, synthesized));
    cfg_clear_value("khd_inherit_preservation");
    EXPECT_TRUE(kvtest::posted_lines().empty());
}

TEST(KhdPreservationInheritance, ChildBlockIdentityFollowsTheParent)
{
    KHD_SETTINGS_DESIGN f({{"PARTITION", "u1", "top|u1"}});
    f.discover();
    KHD_PARTITION &top = f.design->get_top_partition();
    KHD_PARTITION &child = *f.design->get_partition(std::string("top|u1"));
    // The child is to take vendor, library and version from here and keep its own name less the
    // parent's name and an underscore: top_u1 under top becomes u1, while topu2 has no such prefix
    // and stays.
    top.set_vlnv(KDB_VLNV("acme", "lib", "top", "2.0"));
    const HDB_INSTANCE_NAME &iname = *child.get_instance_name();
    const std::string before = iname.find_single_option(1810)->get_string_value();

    struct CASE
    {
        const char *what;
        KDB_VLNV child_vlnv;
        KHD_SNAPSHOT parent, requested;
        KDB_VLNV expected;
        std::string option;
    };
    // The order of the cases matters: they share one child, and the last one expects the option
    // text that the third one wrote.
    const CASE cases[] = {
        {"parent later than requested: the option stays", KDB_VLNV("user", "x", "top_u1", "1.0"),
         KHD_SNAPSHOT::ROUTED, KHD_SNAPSHOT::PLACED, KDB_VLNV("acme", "lib", "u1", "2.0"), before},
        {"parent not later: the option takes the path", KDB_VLNV("user", "x", "top_u1", "1.0"),
         KHD_SNAPSHOT::PLACED, KHD_SNAPSHOT::PLACED, KDB_VLNV("acme", "lib", "u1", "2.0"), "/acme/lib/u1/2.0"},
        {"no prefix to remove", KDB_VLNV("user", "x", "topu2", "1.0"), KHD_SNAPSHOT::SYNTHESIZED,
         KHD_SNAPSHOT::PLACED, KDB_VLNV("acme", "lib", "topu2", "2.0"), "/acme/lib/topu2/2.0"},
        {"the compiler's own block stays", KDB_VLNV("_compiler", "x", "top_u3", "1.0"), KHD_SNAPSHOT::NONE,
         KHD_SNAPSHOT::PLACED, KDB_VLNV("_compiler", "x", "top_u3", "1.0"), "/acme/lib/topu2/2.0"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        child.set_vlnv(c.child_vlnv);
        // The identity is updated whatever the snapshots, but the option is written only if the
        // parent is not later than the request. Routed against placed keeps the old text; placed
        // against placed writes /acme/lib/u1/2.0. A child whose vendor is _compiler keeps both.
        KHD_UTILS::update_partition_vlnv_from_parent(c.parent, c.requested, child);
        EXPECT_EQ(child.get_vlnv(), c.expected);
        EXPECT_EQ(iname.find_single_option(1810)->get_string_value(), c.option);
    }

    // A partition without a PARTITION option gets its identity; nothing is
    // written and nothing fails.
    child.get_instance_name()->remove_option(1810);
    child.set_vlnv(KDB_VLNV("user", "x", "top_u4", "1.0"));
    // NONE is not later than PLACED, so the option's turn does come here; finding none, the call
    // leaves a debug line and does not create one.
    KHD_UTILS::update_partition_vlnv_from_parent(KHD_SNAPSHOT::NONE, KHD_SNAPSHOT::PLACED, child);
    EXPECT_EQ(child.get_vlnv(), KDB_VLNV("acme", "lib", "u4", "2.0"));
    EXPECT_EQ(iname.find_single_option(1810), nullptr);
    EXPECT_EQ(msg_recorded_debug().back().text,
              "Partition top|u1 has no PARTITION option; its block path is not written.");
}
} // namespace
