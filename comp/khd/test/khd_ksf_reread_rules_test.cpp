/*
 * Checks the separate decisions behind a reread: whether a variable is eligible, whether its
 * assignment is made again, whether a name space or partition may be changed, and which stage name
 * belongs to a snapshot. Most of them take a context of executable name and snapshot, and the
 * tables vary these two against one variable or partition. Smart-action strings, traits and
 * configuration values are global, so they are set before the question is asked and cleared
 * afterwards. No settings file is reread here; the functions are called directly.
 */
#include <gtest/gtest.h>

#include "flownames/flownames.h"
#include "instancetree/instancetree.h"
#include "khd_database_periphery_fixture.h"
#include "khd_ksf_reread_sys.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
using SNAP = KHD_SNAPSHOT_BASE;

// Lets the tests use bare numbers as variables, so a smart action can be given to any of them.
ACF_VARIABLE_TYPE_ENUM var(int v) { return static_cast<ACF_VARIABLE_TYPE_ENUM>(v); }

class KhdKsfRereadRules : public ::testing::Test
{
protected:
    // The mixed case and the lists are deliberate input for the matching rules. 9003 gets no
    // action, so it stands for a variable that no action rule can select.
    void SetUp() override
    {
        acf_set_variable_cmp_smart_action_string(var(9001), "fit_place,tan");
        acf_set_variable_cmp_smart_action_string(var(9002), "source,NODESCOPE");
        acf_set_variable_cmp_smart_action_string(var(9004), "SOURCE,FIT_PLACE");
        acf_set_variable_cmp_smart_action_string(var(9005), "mif");
        acf_set_variable_cmp_smart_action_string(var(9006), "power");
        acf_set_variable_cmp_smart_action_string(var(315), "fit");
    }
    // Also resets the trait that one test sets on 9001, so a test that stops early does not leave
    // it behind.
    void TearDown() override
    {
        for (int v : {9001, 9002, 9004, 9005, 9006, 315})
            acf_set_variable_cmp_smart_action_string(var(v), nullptr);
        acf_set_variable_trait(var(9001), 67, false);
    }
};

// The rules are tried in order and the first that decides wins. Variable 315 shows it: its action
// "fit" would match at planned, but the never-reread rule comes earlier and gives false, while for
// korvane_syn a still earlier rule gives true.
TEST_F(KhdKsfRereadRules, EligibilityFollowsTheFirstDecidingRule)
{
    struct CASE
    {
        const char *exe;
        SNAP::ENUM snapshot;
        int variable;
        bool eligible;
    } const cases[] = {
        {"korvane_syn", SNAP::PLACED, 315, true},         // the synthesis tool rereads everything
        {"korvane_syn", SNAP::NONE, 9003, true},
        {"korvane_fit", SNAP::PLANNED, 1168, true},       // executable-and-snapshot row
        {"korvane_fit", SNAP::PLANNED, 1169, true},
        {"korvane_fit", SNAP::PLACED, 1168, false},       // row does not match, nothing later decides
        {"korvane_sta", SNAP::FINALIZED, 1085, true},
        {"korvane_fit", SNAP::FINALIZED, 1085, false},
        {"korvane_fit", SNAP::PLANNED, 315, false},       // never-reread before the stage action
        {"korvane_fit", SNAP::PLACED, 84, true},          // always-reread
        {"korvane_fit", SNAP::PLACED, 188, true},
        {"korvane_fit", SNAP::EARLY_PLACED, 9001, false}, // no stage action at early_placed
        {"korvane_fit", SNAP::RETIMED, 9001, false},
        {"korvane_fit", SNAP::EARLY_PLACED, 9002, true},  // "nodescope" in capitals
        {"korvane_fit", SNAP::PLACED, 9004, true},        // case ignored
        {"korvane_fit", SNAP::PLANNED, 9001, true},       // "fit" is a substring of "fit_place"
        {"korvane_fit", SNAP::ROUTED, 9001, false},
        {"korvane_sta", SNAP::FINALIZED, 9001, true},     // final-snapshot action "tan"
        {"korvane_pow", SNAP::FINALIZED, 9006, true},
        {"korvane_pow", SNAP::PLACED, 9006, false},
        {"korvane_cdb", SNAP::FINALIZED, 9005, true},     // "mif", tested last
        {"korvane_asm", SNAP::FINALIZED, 9005, false},
        {"korvane_cdb", SNAP::PLACED, 9005, false},
        {"korvane_fit", SNAP::PLACED, 9003, false},       // no smart action at all
    };
    // A context is built for each row, as eligibility depends on executable and snapshot together:
    // 9005 is eligible for korvane_cdb at finalized but not at placed.
    for (const CASE &c : cases)
    {
        const KHD_KSF_REREAD_CONTEXT ctx(c.exe, KHD_SNAPSHOT(c.snapshot));
        EXPECT_EQ(khd_reread_is_eligible(ctx, var(c.variable)), c.eligible)
            << c.exe << " " << KHD_SNAPSHOT(c.snapshot) << " " << c.variable;
    }
}

// The two questions group the tools differently. The eco tool goes with the database and import
// tools in not recreating assignments, but with the fitter in not writing read-only name spaces.
TEST_F(KhdKsfRereadRules, RecreationAndWritableNamespacesDependOnTheExecutable)
{
    const std::string cdb = fstr_get_exe_name(FSTR_EXECUTABLE_CDB);
    const std::string eco = fstr_get_exe_name(FSTR_EXECUTABLE_ECO);
    const std::string imp = fstr_get_exe_name(FSTR_EXECUTABLE_IMPORT);
    const KHD_SNAPSHOT placed(SNAP::PLACED);

    EXPECT_TRUE(khd_reread_is_recreated({"korvane_fit", placed}, var(9001)));
    for (const std::string &exe : {cdb, eco, imp})
        EXPECT_FALSE(khd_reread_is_recreated({exe, placed}, var(9001))) << exe;
    // The trait overrides the executable: the same call for the eco tool was false just above.
    acf_set_variable_trait(var(9001), 67, true);
    EXPECT_TRUE(khd_reread_is_recreated({eco, placed}, var(9001)));

    auto ns = HDB_NAMESPACE::create("root", "top");
    // A null name space counts as writable, so a caller need not test for it first.
    EXPECT_TRUE(khd_reread_namespace_is_writable({"korvane_fit", placed}, nullptr));
    EXPECT_TRUE(khd_reread_namespace_is_writable({"korvane_fit", placed}, ns.get()));
    ns->set_readonly(true);
    EXPECT_FALSE(khd_reread_namespace_is_writable({"korvane_fit", placed}, ns.get()));
    EXPECT_FALSE(khd_reread_namespace_is_writable({eco, placed}, ns.get()));
    EXPECT_TRUE(khd_reread_namespace_is_writable({cdb, placed}, ns.get()));
    EXPECT_TRUE(khd_reread_namespace_is_writable({imp, placed}, ns.get()));
}

// An imported partition keeps its assignments, unless the switch is off or
// the database tool runs (rule R5).
TEST(KhdKsfRereadPartitions, ImportedPartitionsAreKeptExceptForTheDatabaseTool)
{
    // One design serves all the cases, so each pass must set both the imported flag and the
    // switch, or it would inherit them from the case before.
    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf\n");
    KHD_PARTITION &a = f.part("top|a");
    const std::string cdb = fstr_get_exe_name(FSTR_EXECUTABLE_CDB);
    struct CASE
    {
        bool imported;
        const char *preserve;
        std::string exe;
        bool rereadable;
    } const cases[] = {
        {false, "on", "korvane_fit", true},
        {true, "on", "korvane_fit", false},
        {true, "off", "korvane_fit", true},
        {true, "on", cdb, true},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.exe + (c.imported ? " imported" : "") + " preserve " + c.preserve);
        KHD_PERIPHERY_DESIGN::basic(a).set_imported(c.imported);
        cfg_set_value("preserve_imported_assignments", c.preserve);
        EXPECT_EQ(khd_reread_partition_is_rereadable({c.exe, KHD_SNAPSHOT(SNAP::PLACED)}, a), c.rereadable);
    }
    // Removes the value the last case left in the global configuration.
    cfg_clear_value("preserve_imported_assignments");
}

// The stage name is the smart action whose digest is refreshed for a snapshot. An empty name, as
// for SOURCE and LIVE, means there is no stage digest; the snapshots from ELABORATED to
// SYNTHESIZED share "SOURCE".
TEST(KhdKsfRereadStages, EverySnapshotHasItsStageName)
{
    const std::pair<SNAP::ENUM, const char *> rows[] = {
        {SNAP::NONE, "NONE"},
        {SNAP::SOURCE, ""},
        {SNAP::ELABORATED, "SOURCE"},
        {SNAP::PARTITIONED, "SOURCE"},
        {SNAP::WYSIWYG, "SOURCE"},
        {SNAP::SYNTHESIZED, "SOURCE"},
        {SNAP::PLANNED, "FIT_PLAN"},
        {SNAP::EARLY_PLACED, "FIT_EARLY_PLACE"},
        {SNAP::PLACED, "FIT_PLACE"},
        {SNAP::ROUTED, "FIT_ROUTE"},
        {SNAP::RETIMED, "FIT_RETIMED"},
        {SNAP::FASTFORWARD, "FIT_FAST_FORWARD"},
        {SNAP::FINALIZED, "FIT_FINALIZE"},
        {SNAP::ALL, "DONE"},
        {SNAP::LEGACY, "DONE"},
        {SNAP::LIVE, ""},
        {SNAP::INVALID, "DONE"},
    };
    for (const auto &[snapshot, stage] : rows)
        EXPECT_EQ(khd_reread_stage_name(KHD_SNAPSHOT(snapshot)), stage) << KHD_SNAPSHOT(snapshot);
}
} // namespace
