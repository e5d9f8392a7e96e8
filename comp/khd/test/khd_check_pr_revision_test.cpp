/*
 * Runs the revision-type and entity-rebinding checks of KHD_CHECK_DESIGN on small designs built
 * from assignment lists, and compares both the returned verdict and the messages posted. The
 * fixture turns the list into a design, the check posts into the message record, and the test
 * reads that record back through posted_heads or kvtest::posted_lines. Messages pile up in the
 * record, so a body that checks the same design repeatedly clears it with msg_clear_recorded
 * between steps. Switches set with cfg_set_value outlive the call too, which is why they are
 * cleared straight after the check they are meant for.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_pr_type_names.h"
#include "khd_check_design_fixture.h"
#include "khd_netlist_design_fixture.h"
#include "khd_check_design_sys.h"
#include "khd_check_pr_rules_sys.h"
#include "modelstore/modelstore.h"
#include "switchreader/switchreader.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;
using LINES = std::vector<std::string>;


// The first list is taken by value, so the shared base list stays as it is and the caller gets an
// extended copy. The entries of b follow those of a in their given order.
std::vector<A> with(std::vector<A> a, const std::vector<A> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Marks one partition as imported after the design is built. The partition must already have its
// s_unspecified state; the cast is to a reference, so a state of another type throws std::bad_cast
// instead of leaving the flag silently unset.
void set_imported(KHD_PARTITION &partition, bool imported)
{
    dynamic_cast<KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
        .set_imported(imported);
}

TEST(KhdPrRevision, RevisionTypeAfterSynthesis)
{
    struct CASE
    {
        const char *what;
        std::vector<A> assignments;
        DEV_FAMILY_ENUM family;
        // When false, the switch is left unset, not set to off, so these cases run with its
        // default.
        bool allow_synthesis_revision;
        bool ok;
        // Holds just type and number, such as "Error (18885)", so the wording of a message can
        // change without touching this table.
        LINES heads;
    };
    const std::vector<A> pr = {{"PARTITION", "a", "top|a"}, {PR, "ON", "top|a"}};
    // The same value can give different results by family: 6 ends in 18853 for Sarndel, but in
    // 19798 for Quenby until a KDB_FILE_PARTITION on "|" is added. Likewise 5 passes for Sarndel,
    // while Quenby answers 19877 unless the switch is on.
    const std::vector<CASE> cases = {
        {"not set", pr, DEV_FAMILY_SARNDEL, false, false, {"Error (18885)"}},
        {"base", with(pr, {{"178", "4"}}), DEV_FAMILY_SARNDEL, false, true, {}},
        {"implementation by name", with(pr, {{"178", "PR Implementation"}}), DEV_FAMILY_SARNDEL, false, false,
         {"Error (18853)"}},
        {"implementation, not unified", with(pr, {{"178", "6"}}), DEV_FAMILY_SARNDEL, false, false,
         {"Error (18853)"}},
        {"implementation without a root file", with(pr, {{"178", "6"}}), DEV_FAMILY_QUENBY, false, false,
         {"Error (19798)"}},
        {"implementation with a root file", with(pr, {{"178", "6"}, {"KDB_FILE_PARTITION", "base.KDB", "|"}}),
         DEV_FAMILY_QUENBY, false, true, {}},
        {"synthesis, unified", with(pr, {{"178", "5"}}), DEV_FAMILY_QUENBY, false, false, {"Error (19877)"}},
        {"synthesis, unified, allowed", with(pr, {{"178", "5"}}), DEV_FAMILY_QUENBY, true, true, {}},
        {"synthesis, not unified", with(pr, {{"178", "5"}}), DEV_FAMILY_SARNDEL, false, true, {}},
        {"other", with(pr, {{"178", "3"}}), DEV_FAMILY_SARNDEL, false, true, {}},
        // A reserved core alone only warns about the revision type.
        {"reserved core", {{"PARTITION", "a", "top|a"}, {COTS, "ON", "top|a"}, {"178", "5"}}, DEV_FAMILY_QUENBY,
         false, true, {"Warning (19716)"}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The design is built as "Sarndel" in all cases; the family under test reaches the check
        // as an argument. A new fixture per case also means that the messages compared below are
        // those of this case alone.
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", c.assignments);
        if (c.allow_synthesis_revision)
            cfg_set_value("allow_syn_revision_in_simplified_pr", "on");
        EXPECT_EQ(KHD_CHECK_DESIGN::run_pr_revision_type_checks_after_synthesis(*f.design, c.family), c.ok);
        // Cleared whether or not this case set it. EXPECT_EQ does not leave the function on
        // failure, so this line is reached even after a mismatch and the next case starts from the
        // default.
        cfg_clear_value("allow_syn_revision_in_simplified_pr");
        EXPECT_EQ(posted_heads(), c.heads);
    }
}

TEST(KhdPrRevision, PeripheryReuseWarnsBeforeFitWhateverTheRevisionType)
{
    KHD_CHECK_DESIGN_FIXTURE f("Sarndel", {{"PARTITION", "a", "top|a"}, {COTS, "ON", "top|a"}, {"178", "5"}});
    // The warning leaves the verdict at true: a revision type that is ignored does not stop the
    // fit.
    EXPECT_TRUE(KHD_CHECK_DESIGN::run_pr_revision_type_checks_before_fit(*f.design));
    EXPECT_EQ(kvtest::posted_lines(),
              LINES{msg_format_line(MSG_POST_TYPE_WARNING, 19716,
                                    "Ignoring the REVISION_TYPE assignment. The root partition reuse flow does not "
                                    "use the REVISION_TYPE assignment.")});
}

TEST(KhdPrRevision, ImplementationPartitionsWithoutRebindingAndRebindingTargets)
{
    // The article belongs to the expected argument, because the message puts the whole phrase,
    // such as "an ENTITY_REBINDING", between the quotes.
    auto missing = [](const std::string &flow, const std::string &partition, const std::string &expected) {
        return msg_format_line(MSG_POST_TYPE_WARNING, 19881,
                               "\"" + flow + "\" partition \"" + partition + "\" does not have \"" + expected +
                                   "\" assignment.");
    };
    auto invalid_target = [](const std::string &target) {
        return msg_format_line(MSG_POST_TYPE_ERROR, 20292,
                               "The instance hierarchy path \"" + target +
                                   "\" specified by a \"ENTITY_REBINDING\" assignment does not match any partition in "
                                   "the design. Specify a valid partition hierarchy path for this assignment.");
    };
    const std::string invalid_partition =
        msg_format_line(MSG_POST_TYPE_ERROR, 20324,
                        "Instance \"top|a\" cannot be set as Entity Re-binding. The Entity Re-binding assignment is "
                        "only valid for instances that exist on Partial Reconfiguration or Reuse Core Partitions "
                        "imported with the KDB_FILE_PARTITION assignment.");
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "a", "top|a"},
                                     {PR, "ON", "top|a"},
                                     {"ENTITY_REBINDING", "ent_a", "top|a"},
                                     {"PARTITION", "c", "top|a|c"},
                                           {PR, "ON", "top|a|c"},
                                           {"PARTITION", "b", "top|b"},
                                           {PR, "ON", "top|b"},
                                           {"KDB_FILE_PARTITION", "b.kdb", "top|b"},
                                           {"PARTITION", "r", "top|r"},
                                           {COTS, "ON", "top|r"},
                                           {"ENTITY_REBINDING", "ent_x", "top|x"},
                                           {"178", "6"}});
    f.give_top_the_flat_names();
    // Partition c lies below the rebound a; b is imported; the reserved
    // core r has neither and gets both warnings. The parent of a is not
    // imported, and top|x is no partition.
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_entity_rebinding_assignments(*f.design, DEV_FAMILY_QUENBY));
    // The order counts: the two warnings about r come first, then the target errors, top|a before
    // top|x. The parentheses around LINES keep the commas of the braced list from being read as
    // separate macro arguments.
    EXPECT_EQ(kvtest::posted_lines(),
              (LINES{missing("Partial reconfiguration", "r", "an ENTITY_REBINDING or a KDB_FILE_PARTITION"),
                     missing("Periphery reuse", "r", "an ENTITY_REBINDING"), invalid_partition,
                     invalid_target("top|x")}));

    // Not an implementation revision of the unified flow: targets only.
    msg_clear_recorded();
    // The top partition is the parent of a, so importing it removes the error for top|a. The
    // warnings about r go away with the change of family, which leaves top|x as the one complaint.
    set_imported(f.design->get_top_partition(), true);
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_entity_rebinding_assignments(*f.design, DEV_FAMILY_SARNDEL));
    EXPECT_EQ(kvtest::posted_lines(), LINES{invalid_target("top|x")});

    // A rebound partition that is itself imported.
    msg_clear_recorded();
    // The parent is still imported here, so the error for top|a returns solely because a is
    // imported itself. Calling the target check directly keeps the warnings about r out of the
    // result.
    set_imported(f.partition("top|a"), true);
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_entity_rebinding_targets(*f.design));
    EXPECT_EQ(kvtest::posted_lines(), (LINES{invalid_partition, invalid_target("top|x")}));

    msg_clear_recorded();
    // Nothing in the design has been repaired, and top|x is still no partition. True with an empty
    // record therefore shows that the switch bypasses the whole check.
    cfg_set_value("khd_skip_entity_rebinding_check", "on");
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_entity_rebinding_assignments(*f.design, DEV_FAMILY_QUENBY));
    cfg_clear_value("khd_skip_entity_rebinding_check");
    EXPECT_EQ(kvtest::posted_lines(), LINES{});
}

TEST(KhdPrRevision, AnUnappliedRebindingIsReportedNotFatal)
{
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "a", "top|a"},
                                     {PR, "ON", "top|a"},
                                     {"ENTITY_REBINDING", "ent_a", "top|a"},
                                     {"178", "4"}});
    f.give_top_the_flat_names();
    // An imported parent makes the rebinding on top|a a valid one, as in the previous test, so the
    // entity name is what decides here.
    set_imported(f.design->get_top_partition(), true);
    HDB_NAMESPACE &ns = f.design->get_flat_state().get_hdb();
    HDB_INSTANCE_NAME *a = ns.find_instance("top|a");
    // Fatal on purpose, since the pointer is dereferenced in the loop and after it.
    ASSERT_NE(a, nullptr);
    const std::string not_applied =
        msg_format_line(MSG_POST_TYPE_ERROR, 20846,
                        "The entity name \"ent_a\" specified on the assignment \"set_instance_assignment -name "
                        "ENTITY_REBINDING -to top|a ent_a does not exist in the design\".");
    struct CASE
    {
        const char *entity;
        bool applied;
    };
    // Letter case counts.
    for (const CASE &c : {CASE{"Ent_A", false}, CASE{"ent_a", true}})
    {
        SCOPED_TRACE(c.entity);
        // The name of this component is compared with the "ent_a" of the assignment. "Ent_A" gives
        // false and one error, "ent_a" gives true and silence.
        a->set_source_component(ns.create_component(c.entity));
        msg_clear_recorded();
        EXPECT_EQ(KHD_CHECK_DESIGN::check_entity_rebind_correctly_applied(*f.design), c.applied);
        EXPECT_EQ(KHD_CHECK_DESIGN::syn_post_uniquify_design_check(*f.design, DEV_FAMILY_SARNDEL), c.applied);
        // The record is not cleared between the two calls above, and a single message is expected
        // for the pair.
        EXPECT_EQ(kvtest::posted_lines(), c.applied ? LINES{} : LINES{not_applied});
    }
    cfg_set_value("khd_skip_entity_rebind_check", "on");
    // "other" does not match "ent_a" and would be refused like "Ent_A"; the switch turns that into
    // true.
    a->set_source_component(ns.create_component("other"));
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_entity_rebind_correctly_applied(*f.design));
    cfg_clear_value("khd_skip_entity_rebind_check");
}
} // namespace
