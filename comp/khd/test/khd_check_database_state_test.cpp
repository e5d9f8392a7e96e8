/*
 * Checks how preservation requests are validated, whether they come as assignments or as values of
 * the --preserve option. The first test covers turning a snapshot name into an accepted snapshot;
 * the others cover matching the requests to the partitions of a small design. Complaints about a
 * bad snapshot are remembered for the life of the process and posted once for each target and
 * text, so a test that reuses a pair would find its message gone.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_check_design_sys.h"
#include "khd_settings_design_fixture.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
// The text of message 16167. Target is whatever the caller named the partition by: a partition
// name for option values, a hierarchy path for assignments.
std::string invalid_snapshot(const std::string &target, const std::string &text)
{
    return "Invalid preservation snapshot \"" + text + "\" specified for partition \"" + target + "\".";
}

// Every pair reported once per process: each case below uses its own target.
TEST(KhdPreserveSnapshot, NamesParseWithoutCaseAndOnlyAcceptedSnapshotsPass)
{
    // switch_on is the setting that restricts the accepted snapshots, and an expected nullopt
    // means refused with message 16167. The rows show that "placed" passes only with the switch
    // off, that case does not matter, and that the shortened "synth" is refused.
    struct CASE
    {
        const char *target;
        const char *text;
        bool switch_on;
        std::optional<KHD_SNAPSHOT> expected;
    };
    const CASE cases[] = {
        {"p1", "FINAL", true, KHD_SNAPSHOT::FINALIZED},
        {"p2", "Synthesized", true, KHD_SNAPSHOT::SYNTHESIZED},
        {"p3", "placed", true, std::nullopt},
        {"p4", "synth", true, std::nullopt},
        {"p5", "", true, std::nullopt},
        {"p6", "placed", false, KHD_SNAPSHOT::PLACED},
        {"p7", "_all", false, KHD_SNAPSHOT::ALL},
        {"p8", "invalid", false, KHD_SNAPSHOT::INVALID},
        {"p9", "wysiwyg", false, std::nullopt},
        {"p10", "wysiwyg", true, std::nullopt},
        {"p11", "synthesized", false, KHD_SNAPSHOT::SYNTHESIZED},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.target);
        msg_clear_recorded();
        // Set for each row, because the function follows the value in force at the time of the
        // call.
        cfg_set_value("khd_only_allow_synth_or_final_snapshot_for_preserve_and_export", c.switch_on ? "on" : "off");
        EXPECT_EQ(KHD_CHECK_DESIGN::get_preserve_snapshot_of_assignment(c.target, c.text, false), c.expected);
        EXPECT_EQ(kvtest::posted_lines(),
                  c.expected ? std::vector<std::string>{}
                             : std::vector<std::string>{error_line(16167, invalid_snapshot(c.target, c.text))});
    }
    // With the setting removed, "placed" is still refused below, so leaving it unset acts like
    // "on".
    cfg_clear_value("khd_only_allow_synth_or_final_snapshot_for_preserve_and_export");

    // Met again: not posted again, still refused; another target is new.
    msg_clear_recorded();
    // This pair was posted as an error in the table above. Asking for a warning now does not bring
    // it back, and the result is still a refusal.
    EXPECT_EQ(KHD_CHECK_DESIGN::get_preserve_snapshot_of_assignment("p3", "placed", true), std::nullopt);
    EXPECT_EQ(KHD_CHECK_DESIGN::get_preserve_snapshot_of_assignment("p11", "placed", true), std::nullopt);
    // What is remembered is target and text together: p11 passed with another text before, so
    // "placed" is new for it. The last argument, now true, makes it a warning.
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{warning_line(16167, invalid_snapshot("p11", "placed"))});
    EXPECT_INTERNAL_ERROR(khd_snapshot_from_string(""), "!str.empty()");
}

// Two partitions, v1 at top|u1 and v2 at top|u2. The instance top|x carries another option but no
// PARTITION, so it serves as an existing path that is not a partition.
struct PRESERVE_DESIGN : KHD_SETTINGS_DESIGN
{
    PRESERVE_DESIGN()
        : KHD_SETTINGS_DESIGN({{"PARTITION", "v1", "top|u1"}, {"PARTITION", "v2", "top|u2"}, {"1826", "ON", "top|x"}})
    {
        // Run here so that the partitions exist before a test looks them up.
        discover();
    }
};

// Values have the form name@snapshot. Each row gives a list of them, the result for the whole
// list, and the messages.
TEST(KhdPreserveOption, ValuesNamePartitionsByNameWithAcceptedSnapshots)
{
    PRESERVE_DESIGN f;
    // The answer to a hierarchy path where a name is wanted; it is expected only for a path that
    // does lead to a partition. With top|x the value is treated as an unknown name.
    const std::string by_path = error_line(19276, "Command-line option --preserve only accepts partition name. Use "
                                                  "the partition name for your hierarchical instance \"top|u1\". ");
    auto no_partition = [](const std::string &name) {
        return "Partition \"" + name + "\" specified to be preserved does not exist in the design. Specify a valid "
                                       "partition for preservation.";
    };
    struct CASE
    {
        const char *what;
        std::vector<std::string> values;
        // Lowers only the message about an unknown partition. The row with "v1@" sets it and still
        // expects its snapshot message as an error.
        bool errors_as_warnings;
        bool ok;
        std::vector<std::string> posted;
    };
    // A doubled sign is read like a single one, as "v2@@synthesized" passes. In the third row
    // "v1@placed" draws no message even though "placed" is refused, while the unknown name after
    // it is still reported: after a bad name, snapshots are no longer checked but names are.
    const std::vector<CASE> cases = {
        {"names with accepted snapshots", {"v1@final", "v2@@synthesized"}, false, true, {}},
        {"a hierarchy path", {"top|u1@final"}, false, false, {by_path}},
        {"no partition there, then a value whose snapshot is not looked at",
         {"top|x@final", "v1@placed", "nothing"},
         true,
         false,
         {warning_line(18111, no_partition("top|x")), warning_line(18111, no_partition("nothing"))}},
        {"an empty snapshot after the sign", {"v1@"}, true, false, {error_line(16167, invalid_snapshot("v1", ""))}},
        {"no sign", {"v2"}, false, false, {error_line(16167, invalid_snapshot("v2", ""))}},
        {"the root partition by name, a snapshot the switch refuses",
         {"root_partition@routed"},
         false,
         false,
         {error_line(16167, invalid_snapshot("root_partition", "routed"))}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        msg_clear_recorded();
        EXPECT_EQ(KHD_CHECK_DESIGN::check_preserve_option_values(*f.design, c.values, c.errors_as_warnings), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }

    // In regtest mode the hierarchy path that was refused above is accepted in place of the name.
    tst_set_regtest_mode(true);
    msg_clear_recorded();
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_preserve_option_values(*f.design, {"top|u2@final"}, false));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    // The mode is not tied to this design, so it is put back for the tests that follow.
    tst_set_regtest_mode(false);

    // Finds v2 by its exact name; the next call shows that case counts and that no match gives
    // null.
    EXPECT_EQ(KHD_CHECK_DESIGN::find_partition_with_name(*f.design, "v2"),
              f.design->get_partition(std::string("top|u2")));
    EXPECT_EQ(KHD_CHECK_DESIGN::find_partition_with_name(*f.design, "V2"), nullptr);
}

// The target of each assignment must be a partition of the design, and for PRESERVE the value must
// also be an accepted snapshot.
TEST(KhdPreserveOption, DirectiveTargetsMustBePartitions)
{
    PRESERVE_DESIGN f;
    auto not_partition = [](const std::string &target, const std::string &variable) {
        return error_line(20292, "The instance hierarchy path \"" + target + "\" specified by a \"" + variable +
                                     "\" assignment does not match any partition in the design. Specify a valid "
                                     "partition hierarchy path for this assignment.");
    };
    const ACF_ASSIGNMENT preserve_off_partition(ACF_VARIABLE_TYPE_PRESERVE, "final", "top|x", false, 0);
    const ACF_ASSIGNMENT preserve_bad_snapshot(ACF_VARIABLE_TYPE_PRESERVE, "early_placed", "top|u1", false, 0);
    // The top partition, written as "|", is a valid target too.
    const ACF_ASSIGNMENT preserve_top(ACF_VARIABLE_TYPE_PRESERVE, "final", "|", false, 0);
    // The value is plainly no snapshot, yet this assignment must pass: only its target is examined
    // for this variable.
    const ACF_ASSIGNMENT kdb_ok(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, "not a snapshot", "top|u2", false, 0);
    const ACF_ASSIGNMENT kdb_missing(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, "a.kdb", "top|nowhere", false, 0);
    // Cast from its number; the check must accept this variable as well.
    const auto export_final = static_cast<ACF_VARIABLE_TYPE_ENUM>(183);
    const ACF_ASSIGNMENT export_ok(export_final, "x.kdb", "top|u1", false, 0);

    EXPECT_TRUE(KHD_CHECK_DESIGN::check_assignment_targets_are_partitions(
        *f.design, ACF_VARIABLE_TYPE_PRESERVE, {&preserve_top}, false));
    // Both assignments are reported by one call, in the order given, so a failure does not hide
    // the next one.
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_assignment_targets_are_partitions(
        *f.design, ACF_VARIABLE_TYPE_PRESERVE, {&preserve_off_partition, &preserve_bad_snapshot}, false));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{not_partition("top|x", "PRESERVE"),
                                        error_line(16167, invalid_snapshot("top|u1", "early_placed"))}));
    msg_clear_recorded();
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_assignment_targets_are_partitions(
        *f.design, ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, {&kdb_ok}, false));
    // Asking for warnings changes the severity of the message but not the result, which is still
    // false.
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_assignment_targets_are_partitions(
        *f.design, ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, {&kdb_missing}, true));
    EXPECT_TRUE(
        KHD_CHECK_DESIGN::check_assignment_targets_are_partitions(*f.design, export_final, {&export_ok}, false));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{msg_format_line(
                                          MSG_POST_TYPE_WARNING, 20292,
                                          "The instance hierarchy path \"top|nowhere\" specified by a "
                                          "\"KDB_FILE_PARTITION\" assignment does not match any partition in the "
                                          "design. Specify a valid partition hierarchy path for this assignment.")});
    // A variable outside the supported ones is an error of the caller, so it raises an internal
    // error instead of posting a message.
    EXPECT_INTERNAL_ERROR(KHD_CHECK_DESIGN::check_assignment_targets_are_partitions(
                              *f.design, ACF_VARIABLE_TYPE_PARTITION, {&kdb_ok}, false),
                          "Unsupported ACF variable to this function.");
}
} // namespace
