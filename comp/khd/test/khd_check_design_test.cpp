/*
 * Exercises the drivers that run the design checks in sequence, along with the smaller rules they
 * call on. Steps recorded by number show when a chain stops, and designs built from settings show
 * which messages the real drivers post. Expectations are exact lists, so recorded messages are
 * cleared between runs that share a fixture. Behaviour that is fixed once per process, such as the
 * banner and the skip switch, is tested in child processes that report through their exit code.
 */
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_design_chain.h"
#include "khd_check_design_fixture.h"
#include "khd_check_design_sys.h"
#include "khd_database.h"
#include "khd_root_sys.h"
#include "khd_utils_sys.h"
#include "netlistcore/netlistcore.h"
#include "switchreader/switchreader.h"

namespace
{
const char *const k_banner = "Fix partition_test so that the blackbox/netlists are properly created then re-enable "
                             "the netlist check here";

// Compares whole texts, not substrings, so a debug line counts only if it equals the given text
// exactly.
int count_debug_lines(const std::string &text)
{
    const auto &lines = msg_recorded_debug();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const MSG_DEBUG_RECORD &r) { return r.text == text; }));
}

TEST(KhdCheckDrivers, ChainStopsAtTheFirstFailureAndWarnsOnlyAfterAFullPass)
{
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {});
    KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::PLACED;
    KHD_CHECK_CONTEXT context{*f.design, snapshot, true, nullptr, DEV_FAMILY_DROVENAL};
    std::vector<int> ran;
    // Makes a step that notes its number and gives a fixed answer. The number and answer are
    // captured by value because they are parameters that end with this call, while the step runs
    // later. The list is captured by reference so that all steps write to the same one.
    auto step = [&](int number, bool pass) {
        return KHD_CHECK_STEP{number, "recording", [&ran, number, pass](KHD_CHECK_CONTEXT &c) {
                                  EXPECT_TRUE(c.errors_as_warnings);
                                  ran.push_back(number);
                                  return pass;
                              }};
    };
    // This step answers false on purpose: if the chain took its answer into account, the full pass
    // below would return false.
    const std::vector<KHD_CHECK_STEP> warning = {step(99, false)};

    // Step 2 fails, so neither step 3 nor the warning step 99 may run, and the list ends at 2.
    EXPECT_FALSE(khd_run_load_chain({step(1, true), step(2, false), step(3, true)}, warning, context));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    ran.clear();
    // The warning step's answer does not count.
    EXPECT_TRUE(khd_run_load_chain({step(1, true), step(3, true)}, warning, context));
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 99}));
    ran.clear();
    // This runner carries on after a failure: step 4 answers false and step 5 still runs.
    khd_run_check_steps_ignoring_results({step(4, false), step(5, true)}, context);
    EXPECT_EQ(ran, (std::vector<int>{4, 5}));

    // The built chains list their steps in ascending order.
    for (const auto *chain : {&khd_load_check_chain(), &khd_syn_post_uniquify_check_chain()})
    {
        // Equal neighbours also count as sorted here, so this guards the order of the numbers but
        // not their uniqueness.
        EXPECT_TRUE(std::is_sorted(chain->begin(), chain->end(),
                                   [](const KHD_CHECK_STEP &a, const KHD_CHECK_STEP &b) { return a.number < b.number; }));
    }
}

// Each in its own process: the banner is printed once per process, and the
// switch and the unit-test mode stay for the life of a process once read or
// set.
TEST(KhdCheckDriversDeathTest, LoadCheckPassesAndPrintsTheBannerOnceOutsideUnitTestMode)
{
    // The threadsafe style starts the test binary anew for the child instead of merely forking.
    // Per-process state set by earlier tests is therefore not inherited, and the banner has not
    // been printed yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The inner braces end the fixture's life before std::exit, which does not run the destructors
    // of local objects. The result leaves the child as its exit code, 0 for success.
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {});
                KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::SYNTHESIZED;
                const bool first = f.design->get_db_utils().check_design(snapshot);
                const bool second = f.design->get_db_utils().check_design(snapshot);
                ok = first && second && count_debug_lines(k_banner) == 1 && msg_recorded().empty();
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The switch is on for the first call and off for the second, yet the skip line must appear twice
// and the banner not at all. The value read first therefore holds for the rest of the process, and
// changing the switch later has no effect.
TEST(KhdCheckDriversDeathTest, SkipSwitchIsReadOncePerProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {});
                KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::SYNTHESIZED;
                const std::string skipped = "!!KHD_SKIP_CHECK_DESIGN: all checks skipped!";
                cfg_set_value("khd_skip_check_design", "on");
                const bool first = f.design->get_db_utils().check_design(snapshot);
                cfg_set_value("khd_skip_check_design", "off");
                const bool second = f.design->get_db_utils().check_design(snapshot);
                ok = first && second && count_debug_lines(skipped) == 2 && count_debug_lines(k_banner) == 0;
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(KhdCheckDriversDeathTest, UnitTestModePrintsNoBanner)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                KHD_UNIT_TEST::set_unit_test_mode();
                KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {});
                KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::SYNTHESIZED;
                ok = f.design->get_db_utils().check_design(snapshot) && count_debug_lines(k_banner) == 0;
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The same design is refused for one family and accepted for the other. What decides is the family
// passed as an argument, not the Drovenal setting the fixture was built with.
TEST(KhdCheckDrivers, PostUniquifyRefusesUserPartitionsOnFamiliesWithoutThem)
{
    const std::string refused =
        msg_format_line(MSG_POST_TYPE_ERROR, 19793, "User defined partitions are not supported for the current device "
                                                    "family.");
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "u1", "top|u1"}});
    EXPECT_FALSE(KHD_CHECK_DESIGN::syn_post_uniquify_design_check(*f.design, DEV_FAMILY_DROVENAL));
    EXPECT_EQ(posted_lines_with_subs(), std::vector<std::string>{refused});
    msg_clear_recorded();
    EXPECT_TRUE(KHD_CHECK_DESIGN::syn_post_uniquify_design_check(*f.design, DEV_FAMILY_SARNDEL));
    EXPECT_TRUE(msg_recorded().empty());
}

TEST(KhdCheckDrivers, CommitDriversPassAndNeedAChipAfterTheCommit)
{
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {});
    // The blacklisted-id step needs a device and a chip; it has tests of its own.
    cfg_set_value("khd_check_no_blacklisted_gids", "off");
    EXPECT_TRUE(KHD_CHECK_DESIGN::fit_pre_commit_design_check(*f.design, KHD_SNAPSHOT::FINALIZED));
    cfg_clear_value("khd_check_no_blacklisted_gids");
    // The post-commit driver insists on a chip database and raises an internal error naming
    // "chip_db" without one. The pre-commit driver above passes on the same design.
    if (!f.design->get_flat_state().has_chip_db())
    {
        EXPECT_INTERNAL_ERROR(KHD_CHECK_DESIGN::fit_post_commit_design_check(*f.design, KHD_SNAPSHOT::FINALIZED),
                              "chip_db");
    }
    EXPECT_TRUE(msg_recorded().empty());
}

TEST(KhdCheckDrivers, RevisionTypeAgainstReconfigurablePartitions)
{
    const std::string not_found = msg_format_line(
        MSG_POST_TYPE_ERROR, 18885, "Revision type is not specified in this Partial Reconfiguration design. ");
    const std::string syn = msg_format_line(
        MSG_POST_TYPE_ERROR, 18849,
        "Running the Fitter on a partial reconfiguration design at the synthesis revision is illegal.");
    const std::string no_pr = msg_format_line(
        MSG_POST_TYPE_ERROR, 18886,
        "Assignment for partial reconfiguration partition is not found in the implementation revision.");
    // One row per combination of revision type and presence of a reconfigurable partition. Type 5
    // is refused either way, type 6 needs such a partition, and a missing type matters only when
    // there is one.
    struct CASE
    {
        std::optional<int> type;
        bool has_pr;
        bool ok;
        std::vector<std::string> lines;
    };
    const CASE cases[] = {
        {6, true, true, {}},          {6, false, false, {no_pr}},          {5, true, false, {syn}},
        {5, false, false, {syn}},     {4, true, true, {}},                 {0, false, true, {}},
        {std::nullopt, true, false, {not_found}}, {std::nullopt, false, true, {}},
    };
    KHD_OPEN_PROJECT project;
    for (const CASE &c : cases)
    {
        // The -1 merely labels a missing type in the trace; the check itself receives the empty
        // optional.
        SCOPED_TRACE(::testing::Message() << c.type.value_or(-1) << " " << c.has_pr);
        msg_clear_recorded();
        EXPECT_EQ(khd_check_revision_type(c.type, c.has_pr), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.lines);
    }
}

TEST(KhdCheckDrivers, RevisionTypeIsReadOnlyForReconfigurableDesigns)
{
    const std::string syn = msg_format_line(
        MSG_POST_TYPE_ERROR, 18849,
        "Running the Fitter on a partial reconfiguration design at the synthesis revision is illegal.");
    {
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "u1", "top|u1"}});
        // Type 5 would be refused if it were read, so passing here shows that a design with an
        // ordinary partition never gets as far as the type.
        f.design->get_flat_state().get_hdb().get_root()->set_string_option(178, "5");
        EXPECT_TRUE(KHD_CHECK_DESIGN::run_pr_revision_type_checks_before_fit(*f.design));
        EXPECT_TRUE(msg_recorded().empty());
    }
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "pr", "top|pr"},
                                            {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|pr"}});
    EXPECT_FALSE(KHD_CHECK_DESIGN::run_pr_revision_type_checks_before_fit(*f.design));
    EXPECT_EQ(kvtest::posted_lines().size(), 1u);
    msg_clear_recorded();
    f.design->get_flat_state().get_hdb().get_root()->set_string_option(178, "5");
    EXPECT_FALSE(KHD_CHECK_DESIGN::run_pr_revision_type_checks_before_fit(*f.design));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{syn});
    msg_clear_recorded();
    // The type is still 5, which has just failed, so this pass is due to the switch alone. It is
    // cleared before type 6 is tried, so that the last pass is a real verdict.
    cfg_set_value("khd_skip_pr_revision_type_check", "on");
    EXPECT_TRUE(KHD_CHECK_DESIGN::run_pr_revision_type_checks_before_fit(*f.design));
    cfg_clear_value("khd_skip_pr_revision_type_check");
    f.design->get_flat_state().get_hdb().get_root()->set_string_option(178, "6");
    EXPECT_TRUE(KHD_CHECK_DESIGN::run_pr_revision_type_checks_before_fit(*f.design));
    EXPECT_TRUE(msg_recorded().empty());
}

// A read-only partition is reported when its parent is writable, and the walk goes no deeper from
// there. The predicate stands in for the real read-only state, so the tree can be marked freely
// without any netlists.
TEST(KhdCheckDrivers, ReadOnlyPartitionsBelowAWritableOneStopTheWalk)
{
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "a", "top|a"},
                                            {"PARTITION", "x", "top|a|x"},
                                            {"PARTITION", "b", "top|b"},
                                            {"PARTITION", "y", "top|b|y"},
                                            {"PARTITION", "z", "top|b|z"}});
    struct CASE
    {
        std::set<std::string> read_only;
        std::vector<std::string> found;
    };
    // In the second case a is reported and hides x, while z is found through the writable b. In
    // the third, a is skipped since its parent, the top, is read-only, but the writable b leads to
    // y. In the last, b and y sit in an unbroken read-only chain, and the writable a has nothing
    // read-only below it.
    const CASE cases[] = {
        {{}, {}},
        {{"top|a", "top|a|x", "top|b|z"}, {"top|a", "top|b|z"}},
        // Under a read-only top only a writable partition opens the way.
        {{"|", "top|a", "top|a|x", "top|b|y"}, {"top|b|y"}},
        {{"|", "top|b", "top|b|y"}, {}},
    };
    for (const CASE &c : cases)
    {
        std::vector<std::string> found;
        for (const KHD_PARTITION *p : khd_read_only_partitions_below_writable(
                 *f.design, [&](const KHD_PARTITION &p) { return c.read_only.count(p.get_hpath()) != 0; }))
            found.push_back(p->get_hpath());
        EXPECT_EQ(found, c.found);
    }
    // Nothing is read-only in a design made from the settings.
    KHD_CHECK_DESIGN::warn_on_unconstrained_clock_regions_for_preserved_partitions(*f.design);
    EXPECT_TRUE(msg_recorded().empty());
}
} // namespace

namespace
{
TEST(KhdCheckDrivers, PostUniquifyStopsAtItsFirstFailingStep)
{
    const std::string no_user = msg_format_line(
        MSG_POST_TYPE_ERROR, 19794,
        "No user-defined partition found in design. For a design with a KDB_FILE assignment applied to the root "
        "partition, there must be at least one user-defined reconfigurable design partition.");
    const std::string refused = msg_format_line(
        MSG_POST_TYPE_ERROR, 19793, "User defined partitions are not supported for the current device family.");
    // Spelling out std::pair for the first element fixes the element type, which lets the second
    // be written with plain braces.
    for (const auto &[family, expected] : {std::pair{DEV_FAMILY_DROVENAL, refused}, {DEV_FAMILY_SARNDEL, no_user}})
    {
        SCOPED_TRACE(family);
        // A user partition two levels down only: the root partition file
        // rule fails too, but after the family rule.
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "b", "top|a|b"}});
        HDB_NAMESPACE &flat = f.design->get_flat_state().get_hdb();
        flat.create_instance_name_from_path("top|a", flat.get_root(), true)->set_string_option(1810, "a");
        ASSERT_TRUE(f.design->discover_partitions(flat));
        // Without this file the root partition rule would have nothing to object to. With it,
        // Drovenal breaks both rules but must post the family message alone, while Sarndel gets
        // past the family rule and reaches the second one.
        flat.add_source_file(42, "root_partition.kdb");
        msg_clear_recorded();
        EXPECT_FALSE(KHD_CHECK_DESIGN::syn_post_uniquify_design_check(*f.design, family));
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{expected});
    }
}

// Goes through three stages of one state: no model, a model without a mark, and a marked model.
// Having a model is not enough to make the state read-only.
TEST(KhdCheckDrivers, StateIsReadOnlyWhenAModelIsMarkedSo)
{
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "a", "top|a"}});
    KHD_STATE &state = *f.partition("top|a").get_state(KHD_PARTITION::s_unspecified);
    EXPECT_FALSE(KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(state));
    state.get_kdb_state()->put_model(new CDB_ATOM_KDB_MODEL(std::make_unique<CDB_ATOM_NETLIST>()));
    EXPECT_FALSE(KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(state));
    KHD_UTILS::set_read_only_status(*state.get_kdb_state(), true);
    EXPECT_TRUE(KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(state));
}
} // namespace
