/*
 * Tests the checks that compare the snapshots first recorded for partitions: whether a finished
 * import may be fitted again, whether a preserved partition may carry post-fit taps, and whether
 * children keep up with their parents. TREE builds a five-partition design whose snapshots are set
 * by hand, while TAPPED loads a stored design and attaches a tap to its child. The tables give a
 * snapshot per partition, the fixture records them, and the check is judged by its result and its
 * messages. Tool, command line and switches are process-wide, so they are restored by a destructor
 * or confined to a child process.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flownames/flownames.h"
#include "instancetree/hdb_if_json.h"
#include "khd_check_design_fixture.h"
#include "khd_check_design_sys.h"
#include "khd_database.h"
#include "khd_database_load_fixture.h"
#include "modelstore/modelstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;
constexpr KHD_SNAPSHOT::ENUM NONE = KHD_SNAPSHOT::NONE;
constexpr KHD_SNAPSHOT::ENUM SYNTHESIZED = KHD_SNAPSHOT::SYNTHESIZED;
constexpr KHD_SNAPSHOT::ENUM PLACED = KHD_SNAPSHOT::PLACED;
constexpr KHD_SNAPSHOT::ENUM FINAL = KHD_SNAPSHOT::FINALIZED;

// Shared by the error and the warning form, which differ in type only.
const std::string IMPORTED_FINAL = "Your imported design has been fully compiled. Running Tavrin Korvane software "
                                   "Fitter (korvane_fit) on such design data is not supported.";

// Top, a, b, a's child c and b's child d, each first recorded at a snapshot
// (in that order).
struct TREE : KHD_CHECK_DESIGN_FIXTURE
{
    // The list is made before the base class exists, so with_partitions is static and touches no
    // member.
    explicit TREE(const std::vector<A> &extra = {}) : KHD_CHECK_DESIGN_FIXTURE("Drovenal", with_partitions(extra)) {}
    static std::vector<A> with_partitions(const std::vector<A> &extra)
    {
        // The partition names pa to pd differ from the instance names on purpose: lookups and
        // messages in these tests go by hierarchy path, not by partition name.
        std::vector<A> all = {{"PARTITION", "pa", "top|a"},
                              {"PARTITION", "pb", "top|b"},
                              {"PARTITION", "pc", "top|a|c"},
                              {"PARTITION", "pd", "top|b|d"}};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }
    void first_snapshots(const std::vector<KHD_SNAPSHOT::ENUM> &snapshots)
    {
        // The position in the argument selects the path, with "|" as the top partition. Pass at
        // most five snapshots; a shorter list leaves the remaining partitions as they were.
        const char *paths[] = {"|", "top|a", "top|b", "top|a|c", "top|b|d"};
        for (size_t i = 0; i < snapshots.size(); ++i)
            design->set_first_snapshot(partition(paths[i]), snapshots[i]);
    }
    // Marks the flat state of the design, not a single partition. A state of another type makes
    // the reference cast throw std::bad_cast.
    void set_imported(bool imported)
    {
        dynamic_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state()).set_imported(imported);
    }
};

TEST(KhdImportedFinal, AFullyCompiledImportIsNotFittedAgain)
{
    struct CASE
    {
        const char *what;
        bool imported;
        KHD_SNAPSHOT::ENUM load;
        std::vector<KHD_SNAPSHOT::ENUM> first;
        bool errors_as_warnings;
        bool ok;
        std::vector<std::string> posted;
    };
    // The first row meets all conditions for a refusal: imported, loaded at synthesized, and all
    // five partitions at final. The last four rows break one condition each and pass without a
    // message. LIVE still counts as final because it is later, while NONE counts as not having got
    // there.
    const std::vector<CASE> cases = {
        {"every partition at final",
         true,
         SYNTHESIZED,
         {FINAL, FINAL, FINAL, FINAL, FINAL},
         false,
         false,
         {msg_format_line(MSG_POST_TYPE_ERROR, 20634, IMPORTED_FINAL)}},
        {"as a warning",
         true,
         SYNTHESIZED,
         {FINAL, FINAL, FINAL, FINAL, FINAL},
         true,
         true,
         {msg_format_line(MSG_POST_TYPE_WARNING, 20634, IMPORTED_FINAL)}},
        {"later than final counts as final",
         true,
         SYNTHESIZED,
         {FINAL, KHD_SNAPSHOT::LIVE, FINAL, FINAL, FINAL},
         false,
         false,
         {msg_format_line(MSG_POST_TYPE_ERROR, 20634, IMPORTED_FINAL)}},
        {"one partition at placed", true, SYNTHESIZED, {FINAL, FINAL, FINAL, PLACED, FINAL}, false, true, {}},
        {"one partition never recorded", true, SYNTHESIZED, {FINAL, FINAL, FINAL, FINAL, NONE}, false, true, {}},
        {"a load at another snapshot", true, PLACED, {FINAL, FINAL, FINAL, FINAL, FINAL}, false, true, {}},
        {"a design that was not imported", false, SYNTHESIZED, {FINAL, FINAL, FINAL, FINAL, FINAL}, false, true, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        TREE f;
        f.set_imported(c.imported);
        f.first_snapshots(c.first);
        const KHD_SNAPSHOT load = c.load;
        // Here a downgraded error also changes the verdict: with errors_as_warnings the message
        // becomes a warning and the check returns true.
        EXPECT_EQ(KHD_CHECK_DESIGN::check_imported_final_not_recompiled(*f.design, load, c.errors_as_warnings), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
}

// In a process of its own: the switch is read once, at the first error.
TEST(KhdImportedFinalDeathTest, TheSuppressSwitchTurnsTheErrorIntoAWarning)
{
    // The threadsafe style starts the test program anew for the child, so the switch cannot have
    // been read by an earlier test. A plain fork would inherit a value already held in memory.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, as its own expectations would not reach the parent.
    // The switch is on for the first call and off for the second, yet two warnings are expected,
    // since the value read first is kept. The inner braces destroy the tree before std::exit,
    // which does not unwind local objects.
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                TREE f;
                f.set_imported(true);
                f.first_snapshots({FINAL, FINAL, FINAL, FINAL, FINAL});
                cfg_set_value("khd_suppress_flow_error_to_warning", "on");
                const KHD_SNAPSHOT load = SYNTHESIZED;
                const bool first = KHD_CHECK_DESIGN::check_imported_final_not_recompiled(*f.design, load, false);
                cfg_set_value("khd_suppress_flow_error_to_warning", "off");
                const bool second = KHD_CHECK_DESIGN::check_imported_final_not_recompiled(*f.design, load, false);
                const std::string warning = msg_format_line(MSG_POST_TYPE_WARNING, 20634, IMPORTED_FINAL);
                const std::vector<std::string> expected(2, warning);
                ok = first && second && kvtest::posted_lines() == expected;
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A loaded top partition and its child "top|u_1", the child carrying a
// post-fit tap; the tool and its command line set back at scope end.
struct TAPPED : KHD_STORED_DESIGN_FIXTURE
{
    TAPPED() : KHD_STORED_DESIGN_FIXTURE(layout())
    {
        // The child can be looked up only after the load, so this has to come before the tap is
        // attached.
        EXPECT_TRUE(load(KHD_SNAPSHOT::FINALIZED));
        // The value post_fit_tap is what makes the child tapped; the clk entry is an ordinary
        // connection beside it.
        HDB_IF_JSON::set_assignment(*child().get_instance_name(), {{"clk", "clock"}, {"dbg", "post_fit_tap"}});
        // Drops whatever the load posted, so that tests compare just the messages of the checks.
        msg_clear_recorded();
    }
    // Runs at the end of each case even if an expectation failed, so the next test does not
    // inherit a fitter run or its arguments.
    ~TAPPED()
    {
        fstr_set_module_enum(FSTR_EXECUTABLE_INVALID);
        gen_set_command_line("");
    }
    static kvfixtures::STORED_DESIGN layout()
    {
        kvfixtures::STORED_DESIGN l;
        // Two partitions are the top one and top|u_1, the path that child() looks up.
        l.partitions = 2;
        return l;
    }
    // Valid only after a successful load, because the result of the lookup is dereferenced at
    // once.
    KHD_PARTITION &child() { return *design->get_partition(std::string("top|u_1")); }
};

TEST(KhdPostFitTaps, PartitionsPreservedBeyondSynthesisCarryNoTapsInTheFitter)
{
    const std::string tapped = "Partition \"top|u_1\" cannot be preserved a snapshot later than \"synthesized\" "
                               "because it contains Post-Fit Probewatch connections.";
    struct CASE
    {
        const char *what;
        FSTR_EXECUTABLE_ENUM exe;
        std::string command_line;
        KHD_SNAPSHOT::ENUM top_first, child_first;
        bool ok;
    };
    // The check acts for two tools only, and the exemption for a design wholly at final belongs to
    // the fitter: the other tool fails with FINAL, FINAL. The option --recompile counts as an
    // argument of its own, with or without a value, and not as text within a path. A child at
    // synthesized passes because nothing later is being preserved.
    const std::vector<CASE> cases = {
        {"another tool", FSTR_EXECUTABLE_CDB, "korvane_cdb top", PLACED, PLACED, true},
        {"the other tool that checks", FSTR_EXECUTABLE_EXAMPLE, "korvane_example top", FINAL, FINAL, false},
        {"the fitter with one partition not at final", FSTR_EXECUTABLE_FIT, "korvane_fit top", PLACED, FINAL, false},
        {"the fitter with everything at final", FSTR_EXECUTABLE_FIT, "korvane_fit top", FINAL, FINAL, true},
        {"a recompile", FSTR_EXECUTABLE_FIT, "korvane_fit --recompile top", PLACED, FINAL, true},
        {"a recompile with a value", FSTR_EXECUTABLE_FIT, "korvane_fit --recompile=on top", PLACED, FINAL, true},
        {"the text inside a path", FSTR_EXECUTABLE_FIT, "korvane_fit /work/--recompile/top", PLACED, FINAL, false},
        {"a child first recorded at synthesized", FSTR_EXECUTABLE_FIT, "korvane_fit top", PLACED, SYNTHESIZED, true},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        TAPPED f;
        fstr_set_module_enum(c.exe);
        gen_set_command_line(c.command_line);
        // The design was loaded at final, so both snapshots are overwritten with those of the
        // case.
        f.design->set_first_snapshot(f.design->get_top_partition(), c.top_first);
        f.design->set_first_snapshot(f.child(), c.child_first);
        EXPECT_EQ(KHD_CHECK_DESIGN::check_preserved_partition_not_postfit_tapped(*f.design, false), c.ok);
        EXPECT_EQ(kvtest::posted_lines(),
                  c.ok ? std::vector<std::string>{}
                       : std::vector<std::string>{msg_format_line(MSG_POST_TYPE_ERROR, 19742, tapped)});
    }
    {
        TAPPED f;
        fstr_set_module_enum(FSTR_EXECUTABLE_FIT);
        // No snapshots are overwritten here; both partitions stand at final as loaded. The debug
        // line confirms that the pass comes from this exemption and not from a missed tap.
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_preserved_partition_not_postfit_tapped(*f.design, false));
        EXPECT_TRUE(kvtest::has_debug_line(
            "KHD", "Skip check for preserved postfit tapped since all partitions are at final 2 2"));
        // Asking about one partition bypasses the exemption, so the same design now fails. The
        // true argument yields a warning with the result still false, and the utility version
        // below posts an error. The top partition carries no tap and adds no message.
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_partition_not_postfit_tapped(f.child(), true));
        EXPECT_FALSE(KHD_DATABASE_UTILS::check_partition_not_postfit_tapped(&f.child()));
        EXPECT_TRUE(KHD_DATABASE_UTILS::check_partition_not_postfit_tapped(&f.design->get_top_partition()));
        EXPECT_EQ(kvtest::posted_lines(),
                  (std::vector<std::string>{msg_format_line(MSG_POST_TYPE_WARNING, 19742, tapped),
                                            msg_format_line(MSG_POST_TYPE_ERROR, 19742, tapped)}));
    }
}

TEST(KhdSnapshotOrder, NoChildIsLoadedAtAnEarlierSnapshotThanItsParent)
{
    // Builds just the text; the expected type and number are added where the messages are
    // compared.
    auto later = [](const std::string &parent, const std::string &parent_snapshot, const std::string &child,
                    const std::string &child_snapshot) {
        return "Partition \"" + parent + "\" is preserved at snapshot \"" + parent_snapshot +
               "\", however child partition \"" + child + "\" is preserved at earlier snapshot \"" + child_snapshot +
               "\". Modify your design so that child partitions contain preservation directives later than their "
               "parent partitions.";
    };
    struct CASE
    {
        const char *what;
        std::vector<A> extra;
        std::vector<KHD_SNAPSHOT::ENUM> first; // top, a, b, c, d
        bool ok;
        std::string posted;
    };
    // An equal snapshot is allowed, as with b and d both at placed in the first row. In the third
    // row top to b and a to c both go backwards, but b is one level higher and is met first. In
    // the last row a at placed under a final top is skipped as reconfigurable, yet a still serves
    // as the parent against which c is measured.
    const std::vector<CASE> cases = {
        {"children later than parents", {}, {PLACED, FINAL, PLACED, FINAL, PLACED}, true, ""},
        {"a child earlier",
         {},
         {FINAL, FINAL, FINAL, PLACED, FINAL},
         false,
         later("top|a", "final", "top|a|c", "placed")},
        {"the first violation breadth-first",
         {},
         {FINAL, FINAL, PLACED, SYNTHESIZED, FINAL},
         false,
         later("|", "final", "top|b", "placed")},
        {"a reconfigurable child is not compared, its children are",
         {{"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|a"}},
         {FINAL, PLACED, FINAL, SYNTHESIZED, FINAL},
         false,
         later("top|a", "placed", "top|a|c", "synthesized")},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        TREE f(c.extra);
        f.first_snapshots(c.first);
        const KHD_SNAPSHOT load = PLACED;
        EXPECT_EQ(KHD_CHECK_DESIGN::check_preserved_snapshot_order(*f.design, load, false), c.ok);
        // At most one message is expected even where several pairs are out of order, so the check
        // ends at the first.
        EXPECT_EQ(kvtest::posted_lines(),
                  c.ok ? std::vector<std::string>{}
                       : std::vector<std::string>{msg_format_line(MSG_POST_TYPE_ERROR, 18107, c.posted)});
    }
}
} // namespace
