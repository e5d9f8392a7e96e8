// Developer switches implied by the revision's settings, and the implied
// assignments of the emulation and exploration options.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcu_implied_fixture.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
// The tests below take an empty string from here to mean that the switch has no value, so "not
// set" and "set to off" stay distinct.
std::string sw(const char *name)
{
    return cfg_get_value(name);
}

// Each row makes its assignments, runs the switch pass once and reads back one switch. The fixture
// has to start without switches: the first row leaves apl_dp at off, and since a value already
// present wins, the second row could not get on if that off were still there.
TEST(KcuImpliedSwitches, FirstMatchingRowDecides)
{
    struct ROW
    {
        const char *name;
        std::vector<std::pair<int, const char *>> assignments;
        const char *switch_name;
        const char *expected;
    };
    // Where two assignments want the same switch, the earlier row of the implied-switch table
    // decides. 1176 ON asks for apl_dp off and OPTIMIZED EFFORT for on, so with both the result is
    // off, and with the second alone it is on. Likewise HIGH EFFORT gives the multiplier 120 even
    // beside QOR, which alone gives 50.
    const ROW rows[] = {
        {"fixed switch rows before later ones", {{1176, "ON"}, {1178, "OPTIMIZED EFFORT"}}, "apl_dp", "off"},
        {"a later row sets what the earlier left", {{1178, "OPTIMIZED EFFORT"}}, "apl_dp", "on"},
        {"effort before exploration", {{1178, "HIGH EFFORT"}, {339, "QOR"}}, "apl_effort_multiplier", "120"},
        {"exploration alone", {{339, "QOR"}}, "apl_effort_multiplier", "50"},
        {"fast compile before hold only", {{1176, "ON"}, {339, "Hold Only"}}, "fdrgn_finalize_create_sta_reports",
         "on"},
        {"text rows", {{339, "Hold Only"}}, "vpr_pres_fac_mult", "100.0"},
        {"triggers compare without case", {{339, "qor"}}, "bsyn_no_op", "on"},
        {"a value off the table", {{1178, "Normal Effort"}}, "apl_effort_multiplier", ""},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        KCU_IMPLIED_FIXTURE f;
        for (const auto &[variable, value] : r.assignments)
            f.user(variable, value);
        kcu_set_ini_switches_implied_by_settings(f.facade());
        EXPECT_EQ(sw(r.switch_name), r.expected);
    }
}

TEST(KcuImpliedSwitches, NothingTriggeredSetsNothing)
{
    KCU_IMPLIED_FIXTURE f;
    // Both variables do trigger switches with other values, so this covers assignments that are
    // present but switched off, not merely missing.
    f.user(1176, "OFF");
    f.user(339, "Off");
    kcu_set_ini_switches_implied_by_settings(f.facade());
    // A switch that gets set prints a "Setting INI" line, so an empty log shows that no switch at
    // all was touched, not just the one read below.
    EXPECT_TRUE(f.debug_lines().empty());
    EXPECT_EQ(sw("apl_dp"), "");
}

TEST(KcuImpliedSwitches, IniValuesWin)
{
    KCU_IMPLIED_FIXTURE f;
    // Set before the pass runs, against the off that 1176 ON would imply.
    cfg_set_value("apl_dp", "on");
    f.user(1176, "ON");
    kcu_set_ini_switches_implied_by_settings(f.facade());
    EXPECT_EQ(sw("apl_dp"), "on");
    EXPECT_EQ(f.count_debug("Setting INI apl_dp to off"), 0);
    // Only the switch that already has a value is passed over; the others implied by 1176 ON are
    // still set and logged once.
    EXPECT_EQ(f.count_debug("Setting INI kis_ignore_outdated_ips to on"), 1);
    EXPECT_EQ(f.count_debug("Setting INI vpr_sp_clk_abs_gband_mult to 4"), 1);
    EXPECT_EQ(f.count_debug("Setting INI vpr_sp_clk_frac_gband_mult to 1.5"), 1);

    // A second run finds its own switches set and leaves them.
    f.clear_debug();
    kcu_set_ini_switches_implied_by_settings(f.facade());
    EXPECT_TRUE(f.debug_lines().empty());
}

TEST(KcuImpliedSwitches, RouteEmulationRows)
{
    for (bool disabled : {false, true})
    {
        SCOPED_TRACE(disabled);
        KCU_IMPLIED_FIXTURE f;
        // This switch has to be in place before the pass, which reads it while it decides which of
        // the rows for 334 apply.
        if (disabled)
            cfg_set_value("disable_route_emulation_flow", "on");
        f.user(334, "ON");
        kcu_set_ini_switches_implied_by_settings(f.facade());
        // This row does not depend on disable_route_emulation_flow, while the three below are
        // dropped when it is on.
        EXPECT_EQ(sw("sutil_disable_ssc"), "on");
        EXPECT_EQ(sw("apl_lsc_emulation_flow"), disabled ? "" : "on");
        EXPECT_EQ(sw("apl_cbe_max_bloat_factor"), disabled ? "" : "40");
        EXPECT_EQ(sw("vpr_maximum_heap_ops_for_routing"), disabled ? "" : "6e+10");
    }
}

TEST(KcuImpliedSwitches, FamiliesTimingModesAndReleaseBuilds)
{
    struct ROW
    {
        DEV_FAMILY_ENUM family;
        const char *fxpi;
        const char *temperatures;
        const char *inner_num;
    };
    // The delay budget switch is expected for all three families, the other three only where the
    // row has a value. An empty string means that the family gets no such switch: 10 for the first
    // family alone, 2 and 1.2 for the first and the third.
    const ROW rows[] = {
        {DEV_FAMILY_SARNDEL, "10", "2", "1.2"},
        {DEV_FAMILY_DROVENAL, "", "", ""},
        {DEV_FAMILY_MERROW, "", "2", "1.2"},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.family);
        KCU_IMPLIED_FIXTURE f(r.family);
        f.user(324, "Timing (maximum effort)");
        kcu_set_ini_switches_implied_by_settings(f.facade());
        EXPECT_EQ(sw("vpr_dap_high_effort_delay_budgets"), "on");
        EXPECT_EQ(sw("lsc_routing_fxpi_distance_threshold"), r.fxpi);
        EXPECT_EQ(sw("dap_temperatures_between_timing_analyses"), r.temperatures);
        EXPECT_EQ(sw("vpr_cbe_placement_inner_num_mult"), r.inner_num);
    }
    for (bool release : {false, true})
    {
        SCOPED_TRACE(release);
        KCU_IMPLIED_FIXTURE f(DEV_FAMILY_SARNDEL);
        ver_set_release_branch(release);
        f.user(1176, "ON");
        kcu_set_ini_switches_implied_by_settings(f.facade());
        // The row applies on a release branch only. Otherwise the switch stays unset, which
        // differs from being set to on.
        EXPECT_EQ(sw("u2b2_run_post_fit_checks"), release ? "off" : "");
        EXPECT_EQ(sw("vpr_disable_global_router"), ""); // base family 50 only
    }
}

// ---------------------------------------------------------------- groups

TEST(KcuImpliedAssignments, FastCompileReachesItsSwitchesQuietOrNot)
{
    for (bool quiet : {false, true})
    {
        SCOPED_TRACE(quiet);
        KCU_IMPLIED_FIXTURE f;
        f.user(324, "Fast compile");
        // Two steps are chained here: "Fast compile" in 324 implies 1176 ON, and 1176 ON then
        // implies the switches read below. The switch pass must therefore run after the
        // assignments are made, within the same call.
        EXPECT_TRUE(kcu_process_implied_assignments(f.facade(), quiet));
        EXPECT_EQ(f.value(1176), "ON");
        EXPECT_EQ(sw("apl_dp"), "off");
        EXPECT_EQ(sw("kis_ignore_outdated_ips"), "on");
        EXPECT_EQ(sw("vpr_disable_global_router"), "on");
        // Quiet holds back message 16303 and nothing else. The loud pass comes first, so the quiet
        // one also needs a message record that starts empty.
        EXPECT_EQ(msg_was_posted(16303), !quiet);
    }
}

TEST(KcuImpliedAssignments, EmulationSwitches)
{
    {
        KCU_IMPLIED_FIXTURE f;
        f.user(333, "ON");
        f.user(337, "ON");
        // The result tells whether anything was changed: true here, and false for the repeated
        // call at the end of this block, which finds the values in place.
        EXPECT_TRUE(kcu_process_asic_emulation_settings(f.facade()));
        for (int v : {1181, 336, 335})
            EXPECT_EQ(f.value(v), "ON") << v;
        for (int v : {329, 482, 828})
            EXPECT_EQ(f.value(v), "OFF") << v;
        // The second switch's list finds everything in place.
        EXPECT_EQ(f.count_debug("  Set 1181 to ON"), 1);
        EXPECT_FALSE(kcu_process_asic_emulation_settings(f.facade()));
    }
    {
        KCU_IMPLIED_FIXTURE f;
        f.user(334, "ON");
        // The two starting values differ in kind. The user's own 623 outlives the implied list,
        // while 693, held as a default, is overwritten with OFF.
        f.user(623, "ON");
        f.held_default(693, "ON");
        EXPECT_TRUE(kcu_process_asic_emulation_settings(f.facade()));
        EXPECT_EQ(f.value(623), "ON");
        for (int v : {693, 625, 544, 1186, 329})
            EXPECT_EQ(f.value(v), "OFF") << v;
        EXPECT_EQ(f.value(1181), "ON");
    }
    {
        KCU_IMPLIED_FIXTURE f;
        f.user(332, "ON");
        f.user(333, "OFF");
        EXPECT_FALSE(kcu_process_asic_emulation_settings(f.facade()));
        EXPECT_EQ(f.value(1181), "<none>");
        EXPECT_TRUE(f.debug_lines().empty());
    }
    // 335 is itself one of the settings implied by the emulation switches, not a switch with a
    // list of its own, so asking for its list is an internal error.
    EXPECT_INTERNAL_ERROR(kcu_get_implied_settings_for_asic_emulation(static_cast<ACF_VARIABLE_TYPE_ENUM>(335)),
                          "Unknown ASIC emulation mode");
}

TEST(KcuImpliedAssignments, Option1221)
{
    struct ROW
    {
        const char *option;
        std::vector<std::pair<int, const char *>> expected;
    };
    const ROW rows[] = {
        {nullptr, {{1215, "AUTO"}, {1216, "AUTO"}, {1214, "-1"}, {1223, "AUTO"}, {1224, "AUTO"}, {1222, "0"}}},
        {"OFF", {{1215, "AUTO"}, {1222, "0"}, {1223, "AUTO"}}},
        {"ON", {{1223, "REMOVE"}, {1224, "REMOVE"}, {1222, "-1"}, {1214, "-1"}, {1215, "<none>"}}},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.option ? r.option : "unassigned");
        KCU_IMPLIED_FIXTURE f;
        if (r.option != nullptr)
            f.user(1221, r.option);
        EXPECT_TRUE(kcu_process_option_1221_settings(f.facade()));
        for (const auto &[variable, value] : r.expected)
            EXPECT_EQ(f.value(variable), value) << variable;
    }
}

TEST(KcuImpliedAssignments, RapidDesignExploration)
{
    {
        KCU_IMPLIED_FIXTURE f;
        // "Hold Only" leaves the user's 623 at ON but turns the user's 544 to OFF, so a user value
        // is not protected in general. In the next block QOR overrides the same 623.
        f.user(339, "Hold Only");
        f.user(623, "ON");
        f.user(544, "ON");
        EXPECT_TRUE(kcu_process_rapid_design_exploration_settings(f.facade()));
        EXPECT_EQ(f.value(623), "ON");
        EXPECT_EQ(f.value(625), "OFF");
        EXPECT_EQ(f.value(544), "OFF");
        EXPECT_EQ(f.value(1181), "OFF");
        EXPECT_EQ(f.value(840), "Always");
        EXPECT_EQ(f.value(311), "30");
        EXPECT_EQ(f.debug_lines().front(),
                  "Processing implied settings for rapid design exploration flow RDE_HOLD_ONLY:");
    }
    {
        KCU_IMPLIED_FIXTURE f;
        f.user(339, "QOR");
        f.user(623, "ON");
        EXPECT_TRUE(kcu_process_rapid_design_exploration_settings(f.facade()));
        EXPECT_EQ(f.value(623), "OFF");
        EXPECT_EQ(f.value(685), "0.25");
    }
    {
        KCU_IMPLIED_FIXTURE f;
        f.user(339, "Off");
        EXPECT_FALSE(kcu_process_rapid_design_exploration_settings(f.facade()));
        EXPECT_TRUE(f.debug_lines().empty());
    }
    {
        // A value the table does not know implies nothing and the run goes on.
        KCU_IMPLIED_FIXTURE f;
        // Written to the section directly, as the value is not one that the option's table knows.
        f.section().set_string_option(339, "Sometimes");
        EXPECT_FALSE(kcu_process_rapid_design_exploration_settings(f.facade()));
        EXPECT_EQ(f.debug_lines(),
                  std::vector<std::string>{"Rapid design exploration value Sometimes implies no settings"});
    }
    {
        KCU_IMPLIED_FIXTURE f;
        EXPECT_FALSE(kcu_process_rapid_design_exploration_settings(f.facade()));
    }
    // An unknown text in the assignment is tolerated with a debug line, but an unknown mode number
    // passed by code is an internal error.
    EXPECT_INTERNAL_ERROR(kcu_get_implied_settings_for_rapid_design_exploration(kcu_mode(4)),
                          "Unknown rapid_design_exploration_option");
}

TEST(KcuImpliedAssignments, OptionsThatImplySettingsWhenOff)
{
    {
        // 327 does not apply to this family: nothing printed or changed.
        KCU_IMPLIED_FIXTURE f(DEV_FAMILY_DROVENAL);
        f.user(327, "OFF");
        EXPECT_FALSE(kcu_process_off_option_settings(f.facade()));
        EXPECT_TRUE(f.debug_lines().empty());
        EXPECT_EQ(f.value(412, 12), "<none>");
    }
    {
        KCU_IMPLIED_FIXTURE f(DEV_FAMILY_SARNDEL);
        // The run goes 327 first: its list sets 412 to OFF and turns 329 from the user's ON to
        // OFF. 328 stays ON and implies nothing, so 982 remains unassigned.
        f.user(327, "OFF");
        f.user(328, "ON");
        f.user(329, "ON");
        EXPECT_TRUE(kcu_process_off_option_settings(f.facade()));
        EXPECT_EQ(f.value(412, 12), "OFF");
        EXPECT_EQ(f.value(329), "OFF");
        EXPECT_EQ(f.value(982), "<none>");
        EXPECT_EQ(f.count_debug("Processing implied settings for assignment 327 OFF"), 1);
        // 329 is now off too and implies itself, which is in place.
        EXPECT_EQ(f.count_debug("Processing implied settings for assignment 329 OFF"), 1);
    }
}
} // namespace
