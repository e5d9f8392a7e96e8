/*
 * Checks the design rules around reconfigurable and reserved core partitions: where the
 * assignments may point, which options and kinds may be combined, and what the device and the root
 * partition must offer. The usual path is to join partitions() with the assignments under test,
 * build a fixture from the result, run a check and compare its verdict and full message text.
 * Messages accumulate for the life of a design, so blocks that reuse one clear the record between
 * steps. An empty record is as much a part of the expectation as a filled one, because several
 * checks return true while still posting a warning.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_pr_type_names.h"
#include "khd_check_design_fixture.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_database.h"
#include "khd_netlist_design_fixture.h"
#include "switchreader/switchreader.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;
using LINES = std::vector<std::string>;


std::string line(MSG_POST_TYPE type, uint32_t id, const std::string &text) { return msg_format_line(type, id, text); }
// The type is a parameter because the load check can post the same text as a warning, whereas the
// check after synthesis posts it as an error.
std::string not_a_partition(const std::string &target, MSG_POST_TYPE type = MSG_POST_TYPE_ERROR)
{
    return line(type, 18078,
                "The instance hierarchy \"" + target +
                    "\" specified in the PARTIAL_RECONFIGURATION assignment does not refer to a partition. Specify "
                    "an instance hierarchy that refers to a partition or create a design partition on this instance "
                    "hierarchy.");
}

// Partitions named after their last level at each path.
std::vector<A> partitions(const std::vector<std::string> &paths)
{
    // "top|a|c" yields the name "c", the part after the last bar. A path without a bar is used
    // whole: rfind returns npos, and adding one wraps round to position 0. Paths that end in the
    // same level would get the same name.
    std::vector<A> a;
    for (const std::string &p : paths)
        a.emplace_back("PARTITION", p.substr(p.rfind('|') + 1), p);
    return a;
}
// Lets a test append its own assignments to the partition list; the left side is copied, the right
// side follows it. A bare braced list cannot be an operand in C++, so callers spell out
// std::vector<A>{...} on the right.
std::vector<A> operator+(std::vector<A> a, const std::vector<A> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(KhdPrRules, TargetsAtLoadSkipOffOptionsAndStopAtTheFirstAfterSynthesisAllAreExamined)
{
    {
        // An option set to off on an instance that is no partition.
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", partitions({"top|a"}) + std::vector<A>{{PR, "ON", "top|a"},
                                                                                      {PR, "OFF", "top|x"}});
        // The OFF option on top|x is passed over at load, and the ON option on top|a names a real
        // partition, so nothing is posted.
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_assignment_targets(*f.design, false));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
        // The same design fails here, because this check looks at the target whatever the value of
        // the option is.
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_assignment_targets_after_synthesis(*f.design));
        EXPECT_EQ(kvtest::posted_lines(), LINES{not_a_partition("top|x")});
    }
    {
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", partitions({"top|a"}) + std::vector<A>{{PR, "ON", "top|x"},
                                                                                      {COTS, "ON", "top|y"}});
        // Two targets are wrong, yet only top|x is named: the load check ends at the first. The
        // true argument lowers the message to a warning but does not rescue the verdict, which
        // stays false.
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_assignment_targets(*f.design, true));
        EXPECT_EQ(kvtest::posted_lines(), LINES{not_a_partition("top|x", MSG_POST_TYPE_WARNING)});
        // Without this, the warning from the load check would stand ahead of the two errors
        // expected next.
        msg_clear_recorded();
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_assignment_targets_after_synthesis(*f.design));
        EXPECT_EQ(kvtest::posted_lines(), (LINES{not_a_partition("top|x"), not_a_partition("top|y")}));
    }
}

TEST(KhdPrRules, PartitionOptionsOfReconfigurablePartitions)
{
    // Only the kind varies. The list of options is fixed text, so "Empty" and "Preserve" both
    // appear whichever of them caused the refusal, and the blank before the full stop has to match
    // as well.
    auto refused = [](const std::string &kind) {
        return line(MSG_POST_TYPE_ERROR, 19500,
                    "The partition \"top|a\" has both \"" + kind +
                        "\" and other hierarchical flow options (\"Empty\", \"Preserve\") . The combination of the "
                        "Partial Reconfiguration flow and other hierarchical design flows is not allowed.");
    };
    struct CASE
    {
        const char *what;
        std::vector<A> assignments;
        bool ok;
        LINES posted;
    };
    // Preserving or importing a reconfigurable partition is accepted on its own and refused when
    // both are present. The last two rows share the 1826 assignment: it is refused on the reserved
    // core and accepted on a partition of neither kind, so the rule depends on the kind and not on
    // the option alone.
    const std::vector<CASE> cases = {
        {"preserved only", {{PR, "ON", "top|a"}, {"PRESERVE", "final", "top|a"}}, true, {}},
        {"imported only", {{PR, "ON", "top|a"}, {"KDB_FILE_PARTITION", "a.kdb", "top|a"}}, true, {}},
        {"preserved and imported",
         {{PR, "ON", "top|a"}, {"PRESERVE", "final", "top|a"}, {"KDB_FILE_PARTITION", "a.kdb", "top|a"}},
         false,
         {refused("Partial Reconfiguration")}},
        {"empty reserved core", {{COTS, "ON", "top|a"}, {"1826", "ON", "top|a"}}, false, {refused("Core Reuse")}},
        {"empty plain partition", {{"1826", "ON", "top|a"}}, true, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", partitions({"top|a"}) + c.assignments);
        // Takes a single partition, not the design, so the verdict concerns top|a alone.
        EXPECT_EQ(KHD_CHECK_DESIGN::has_valid_partition_options_for_pr(&f.partition("top|a"), DEV_FAMILY_SARNDEL,
                                                                       false),
                  c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
}

TEST(KhdPrRules, MixedKindsMultipleRegionsAndHierarchicalSupport)
{
    const std::string mixed =
        line(MSG_POST_TYPE_ERROR, 19533,
             "The design contains both Partial Reconfiguration and Reserved Core Partitions, which are incompatible. "
             "Remove one of the partition type options from the design.");
    {
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions({"top|a", "top|b"}) +
                                                   std::vector<A>{{PR, "ON", "top|a"}, {COTS, "ON", "top|b"}});
        // With the switch left alone, a design that mixes both kinds is accepted.
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_for_exclusive_pr_or_cots_partitions(*f.design));
        cfg_set_value("khd_skip_mixed_pr_cots_check", "off");
        // Setting the switch to off is what brings the refusal, here through the method of the
        // same name in the database utilities. The single message expected below also proves that
        // the call before it was silent.
        EXPECT_FALSE(f.design->get_db_utils().check_for_exclusive_pr_or_cots_partitions());
        cfg_clear_value("khd_skip_mixed_pr_cots_check");
        EXPECT_EQ(kvtest::posted_lines(), LINES{mixed});
        // A reserved core keeps the multiple-region warning away.
        msg_clear_recorded();
        EXPECT_TRUE(KHD_CHECK_DESIGN::warn_on_multiple_pr_partitions(KHD_SNAPSHOT::SYNTHESIZED, *f.design));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
    }
    const std::string multiple = line(MSG_POST_TYPE_WARNING, 19270,
                                      "There are multiple PR regions in this design that may raise a timing conflict. "
                                      "Run aggregate compilation for all intended persona combinations.");
    {
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions({"top|a", "top|b"}) +
                                                   std::vector<A>{{PR, "ON", "top|a"}, {PR, "ON", "top|b"}});
        // At the final snapshot the two regions draw no comment; the same design at synthesized
        // draws the warning. Both calls return true, so the messages are the only visible
        // difference.
        EXPECT_TRUE(KHD_CHECK_DESIGN::warn_on_multiple_pr_partitions(KHD_SNAPSHOT::FINALIZED, *f.design));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
        EXPECT_TRUE(KHD_CHECK_DESIGN::warn_on_multiple_pr_partitions(KHD_SNAPSHOT::SYNTHESIZED, *f.design));
        EXPECT_EQ(kvtest::posted_lines(), LINES{multiple});
    }
    // A PR partition with a hierarchical PR child counts as one; the family
    // without hierarchical support refuses it.
    const LINES no_hpr = {
        line(MSG_POST_TYPE_ERROR, 18776,
             "The current design uses hierarchical partial reconfiguration, but hierarchical partial reconfiguration "
             "is not supported in the current version of the Korvane Studio Software."),
        "  " + line(MSG_POST_TYPE_INFO, 18778, "Partition \"top|a\" is a hierarchical partial reconfiguration "
                                               "partition."),
        "  " + line(MSG_POST_TYPE_INFO, 18778, "Partition \"top|b\" is a hierarchical partial reconfiguration "
                                               "partition.")};
    // Two parents, each with one reconfigurable child. The expected text lists top|a and top|b but
    // not their children: the partition called hierarchical is the one that has such a child below
    // it.
    const std::vector<A> nested = partitions({"top|a", "top|a|c", "top|b", "top|b|d"}) +
                                  std::vector<A>{{PR, "ON", "top|a"},
                                                 {PR, "ON", "top|a|c"},
                                                 {PR, "ON", "top|b"},
                                                 {PR, "ON", "top|b|d"}};
    {
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", nested);
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_support(*f.design));
        // Read with the variant that includes sub-messages, because the names of the partitions
        // are posted as indented lines under the error.
        EXPECT_EQ(posted_lines_with_subs(), no_hpr);
        msg_clear_recorded();
        // The switch lifts the refusal for a family that otherwise lacks the support.
        cfg_set_value("khd_enable_hpr", "on");
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_support(*f.design));
        cfg_clear_value("khd_enable_hpr");
    }
    {
        // The same nested design is accepted for this family without any switch.
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", nested);
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_support(*f.design));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
    }
    {
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions({"top|a", "top|a|c"}) +
                                                   std::vector<A>{{PR, "ON", "top|a"}, {PR, "ON", "top|a|c"}});
        // There are two reconfigurable partitions here as well, but top|a|c lies inside top|a, so
        // they form one region and no warning is due. Siblings such as top|a and top|b above count
        // as two.
        EXPECT_TRUE(KHD_CHECK_DESIGN::warn_on_multiple_pr_partitions(KHD_SNAPSHOT::SYNTHESIZED, *f.design));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
    }
}

TEST(KhdPrRules, DeviceSupportByFamilyOrByDevice)
{
    auto unsupported = [](const std::string &part, MSG_POST_TYPE type = MSG_POST_TYPE_ERROR) {
        return line(type, 18615, "The current device (" + part + ") does not support partial reconfiguration.");
    };
    struct CASE
    {
        DEV_PART_ENUM part;
        DEV_FAMILY_ENUM base;
        // Doubles as the verdict: an empty list means that the device is supported.
        LINES posted;
    };
    // DRE50F484C8 shows the two routes. With base DROVENAL_E the device is asked and refuses; with
    // base SARNDEL the family answers and the very same part passes.
    const std::vector<CASE> cases = {
        // Families 15 and 50 ask the device; the others their family.
        {DEV_PART_DRE25F256C8, DEV_FAMILY_DROVENAL_E, {}},
        {DEV_PART_DRE50F484C8, DEV_FAMILY_DROVENAL_E, {unsupported("DRE50F484C8")}},
        {DEV_PART_DRV45F1152I5, DEV_FAMILY_DROVENAL, {}},
        {DEV_PART_MRW7F256C6, DEV_FAMILY_DROVENAL, {unsupported("MRW7F256C6")}},
        {DEV_PART_DRE50F484C8, DEV_FAMILY_SARNDEL, {}},
        {DEV_PART_SRN110F1517C2, DEV_FAMILY_SARNDEL, {}},
        {DEV_PART_MRW7F256C6, DEV_FAMILY_MERROW, {unsupported("MRW7F256C6")}},
        // A part or family out of range is named, not passed over in silence.
        {DEV_PART_INVALID, DEV_FAMILY_DROVENAL, {unsupported("XYZ99")}},
        {DEV_PART_DRV45F1152I5, static_cast<DEV_FAMILY_ENUM>(72), {unsupported("DRV45F1152I5")}},
    };
    // A pair that the table above lists as refused. It is used to show that designs with reserved
    // cores alone are exempt, and later to show the warning form.
    CDB_CHIP_DB_ENTRY unsupported_chip;
    unsupported_chip.set_part_enum(DEV_PART_DRE50F484C8);
    unsupported_chip.set_base_family_enum(DEV_FAMILY_DROVENAL_E);
    {
        // Only reserved cores: any device.
        KHD_CHECK_DESIGN_FIXTURE cots("Drovenal", partitions({"top|a"}) + std::vector<A>{{COTS, "ON", "top|a"}});
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_device_support(*cots.design, &unsupported_chip, false));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
    }
    // One design serves all the cases, so only the chip changes between them and the record is
    // cleared inside the loop.
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partitions({"top|a"}) + std::vector<A>{{PR, "ON", "top|a"}});
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.part) + " " + std::to_string(c.base));
        CDB_CHIP_DB_ENTRY chip;
        chip.set_part_enum(c.part);
        chip.set_base_family_enum(c.base);
        // A fallback name. It appears in the message for DEV_PART_INVALID, while a valid part with
        // family 72 is still reported under its own name, DRV45F1152I5.
        chip.set_device_name("XYZ99");
        msg_clear_recorded();
        EXPECT_EQ(KHD_CHECK_DESIGN::check_pr_device_support(*f.design, &chip, false), c.posted.empty());
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
    msg_clear_recorded();
    // As with the target check, asking for a warning changes the message type and not the result.
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_device_support(*f.design, &unsupported_chip, true));
    EXPECT_EQ(kvtest::posted_lines(), LINES{unsupported("DRE50F484C8", MSG_POST_TYPE_WARNING)});
    // Without a chip there is nothing to judge, and the check passes.
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_device_support(*f.design, nullptr, false));
}

TEST(KhdPrRules, ProgrammingFileIdSwitchWhenForcedOrNeeded)
{
    const LINES disabled = {line(MSG_POST_TYPE_ERROR, 21862, "ENABLE_PR_POF_ID is not being turned on.")};
    {
        KHD_NETLIST_DESIGN f("Sarndel", partitions({"top|a"}));
        // The second argument forces the demand. Unforced and without a chip that needs the id,
        // the design passes silently; forced, the same design fails. The one message compared
        // below comes from the second call.
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_pof_id_enabled(*f.design, false));
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_pof_id_enabled(*f.design, true));
        EXPECT_EQ(kvtest::posted_lines(), disabled);
        // A part that needs the id, in a design without reconfigurable
        // partitions: nothing to name.
        f.add_flat_chip(DEV_PART_SRN110F1517C2);
        msg_clear_recorded();
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_pof_id_enabled(*f.design, false));
    }
    {
        KHD_NETLIST_DESIGN f("Sarndel", partitions({"top|a"}) + std::vector<A>{{PR, "ON", "top|a"}});
        // The same part as in the block before, now with a reconfigurable partition. Part and
        // partition together create the need, so the unforced check fails too.
        f.add_flat_chip(DEV_PART_SRN110F1517C2);
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_pof_id_enabled(*f.design, false));
        EXPECT_EQ(kvtest::posted_lines(), disabled);
    }
    {
        // With the assignment on, even the forced check is satisfied, and no flat chip has to be
        // added for it.
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", partitions({"top|a"}) + std::vector<A>{{"ENABLE_PR_POF_ID", "ON"}});
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_pof_id_enabled(*f.design, true));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
    }
}

TEST(KhdPrRules, ABaseKeepsChildrenAtFinalOnlyWhenTheRootIsImportedAtFinal)
{
    // The argument how is the verb of the sentence: "preserve" for a partition kept by PRESERVE,
    // "import" for one that comes from a file.
    auto refused = [](const std::string &partition, const std::string &how) {
        return line(MSG_POST_TYPE_ERROR, 20799,
                    "Cannot " + how + " partition \"" + partition +
                        "\" with a snapshot later than Synthesized when the root partition is not imported with a "
                        "Final snapshot.");
    };
    // One partition per situation: a is reconfigurable and neither preserved nor imported, b is
    // preserved at final, c is imported. Only b and c are expected in the errors.
    KHD_CHECK_DESIGN_FIXTURE f("Sarndel", partitions({"top|a", "top|b", "top|c"}) +
                                              std::vector<A>{{PR, "ON", "top|a"},
                                                             {"PRESERVE", "final", "top|b"},
                                                             {"KDB_FILE_PARTITION", "c.kdb", "top|c"}});
    // The import assignment carries no snapshot, so the one of c is recorded here; it has to be
    // later than synthesized for the rule to apply.
    f.design->set_first_snapshot(f.partition("top|c"), KHD_SNAPSHOT::FINALIZED);
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_preserve_or_import_in_pr_base(*f.design));
    EXPECT_EQ(kvtest::posted_lines(), (LINES{refused("b", "preserve"), refused("c", "import")}));

    // The root imported at final.
    KHD_PARTITION &top = f.design->get_top_partition();
    // The design already exists, so the option is put on the instance name of the root directly.
    // Both this and the final snapshot below are set, since the rule asks for a root that is
    // imported and at final.
    top.get_instance_name()->set_string_option(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, "root.kdb");
    f.design->set_first_snapshot(top, KHD_SNAPSHOT::FINALIZED);
    msg_clear_recorded();
    // Nothing about b or c has changed; the root alone makes them acceptable.
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_preserve_or_import_in_pr_base(*f.design));
    EXPECT_EQ(kvtest::posted_lines(), LINES{});
}
} // namespace
