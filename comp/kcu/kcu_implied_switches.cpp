// Developer switches implied by the revision's settings: each row names an
// assignment value and the switch it sets. A switch that has a value already
// (from an INI file, say) is never changed, so for two matching rows on one
// switch the first in processing order decides.
#include <iterator>
#include <string>
#include <vector>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_implied_settings.h"
#include "kcu_msg.h"
#include "partcatalog/partcatalog.h"
#include "releaseinfo/releaseinfo_branch.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook_values.h"
#include "switchreader/switchreader.h"
#include "switchreader/switchreader_set.h"

namespace
{
using kcu::MODULE;
// Handed unchanged to each get_option call in apply_rows, so the three tables look their options
// up alike except for lookup_flag.
constexpr int SWITCH_PROCESSING_FLAGS = 4;

// A switch row as apply_rows walks it. An on of 0 is not "leave alone": it makes the callback call
// cfg_set_off, so an OFF row writes an explicit value just as an ON row does.
struct KCU_IMPLIED_INI_SWITCH
{
    int variable;
    // Owned text, unlike name: build_tables makes some triggers at run time from a local string
    // that ends with its loop pass. The names and text values all come from literals, so plain
    // pointers to them stay valid.
    std::string trigger;
    const char *name;
    uint8_t on;
};

struct KCU_IMPLIED_INI_INT
{
    int variable;
    std::string trigger;
    const char *name;
    int value;
};

struct KCU_IMPLIED_INI_STRING
{
    int variable;
    std::string trigger;
    const char *name;
    const char *value;
};

// Source form of the fixed rows. It holds only plain pointers and numbers, and build_tables copies
// it field by field into the row type that matches VALUE; a new field must be added both here and
// in those copies.
template <class VALUE>
struct FIXED_ROW
{
    int variable;
    const char *trigger;
    const char *name;
    VALUE value;
};

constexpr uint8_t ON = 1;
constexpr uint8_t OFF = 0;

// Row order is priority. With 1176 = "ON" and 1178 = "OPTIMIZED EFFORT", apl_dp matches twice: the
// 1176 row comes first and turns it off, and the later 1178 row then finds a value and is skipped.
// Moving rows between groups can therefore change results even when no row is edited.
const FIXED_ROW<uint8_t> k_switch_rows[] = {
    {1176, "ON", "kis_ignore_outdated_ips", ON},
    {1176, "ON", "kis_skip_dump_netlist_for_nlens", ON},
    {1176, "ON", "fitter_rams_make_lutram_look_bad", ON},
    {1176, "ON", "apl_set_omp_threads_to_apl_threads", ON},
    {1176, "ON", "vpr_anneal_clustering", OFF},
    {1176, "ON", "apl_dp", OFF},
    {842, "AGGRESSIVE", "fit_allow_non_arith_leim_sharing", ON},
    {842, "HIGH", "lsc_start_with_aggressive_packing", ON},
    {842, "HIGH", "lsc_disable_feasibility_check", ON},
    {1176, "ON", "rtm_disable_racad_timing", ON},
    {1176, "ON", "vpr_run_prog_clk_skew_optimization", OFF},
    {1176, "ON", "fdrgn_finalize_create_sta_reports", ON},
    {1177, "ON", "vpr_placement_effort_targets_all_edges", ON},
    {334, "ON", "sutil_disable_ssc", ON},
    {334, "ON", "sutil_ssc_protect_synchronizers", OFF},
    {334, "ON", "kis_ignore_outdated_ips", ON},
    {334, "ON", "kis_skip_dump_netlist_for_nlens", ON},
    {334, "ON", "apl_ble_use_place_subsystem_global_placer", OFF},
    {334, "ON", "ble_place_enable_timing", OFF},
    {334, "ON", "cbe_place_enable_timing", OFF},
    {334, "ON", "apl_set_omp_threads_to_apl_threads", ON},
    {334, "ON", "apl_dp", OFF},
    {334, "ON", "apl_lsc_detect_edge_labs", ON},
    {334, "ON", "lsc_dont_mix_locked_edge_lab_with_global_datain_blocks", ON},
    {334, "ON", "vpr_run_prog_clk_skew_optimization", OFF},
    {334, "ON", "dap_lock_rams_in_quenching", ON},
    {334, "ON", "dap_lock_dsps_in_quenching", ON},
    {334, "ON", "rtm_disable_racad_timing", ON},
    {334, "ON", "flow_skip_retime_stage", ON},
    {334, "ON", "vpr_route_hold_free_base_router", ON},
    {334, "ON", "fdrgn_finalize_spar_flow", OFF},
    {333, "ON", "u2b2_plh_lutram_set_emulation_attribute", ON},
    {333, "ON", "disable_rowclk0_routing", ON},
    {333, "ON", "legality_check_for_asic_prototype", ON},
    {333, "ON", "bsyn_regpack", OFF},
    {333, "ON", "fsac_ff_enable_ram_register_packing", OFF},
    {333, "ON", "fsac_ff_enable_mac_register_packing", OFF},
    {333, "ON", "fitter_rams_make_lutram_look_bad", ON},
    {333, "ON", "cclk_disable_highest_sclk", ON},
    {333, "ON", "lchip_readback_clock_on_rowclk0", ON},
    {333, "ON", "route_fxpi_force_fxpi_to_leim", ON},
    {333, "ON", "vpr_limit_parcel_num_to_thread_num", ON},
    {333, "ON", "fdrgn_disable_optimal_borrow", ON},
    {333, "ON", "sta_use_dynamic_borrowing", ON},
    {333, "ON", "vpr_unload_before_post_route", ON},
    {337, "ON", "u2b2_plh_lutram_set_emulation_attribute", ON},
    {337, "ON", "disable_rowclk0_routing", ON},
    {337, "ON", "legality_check_for_asic_prototype", ON},
    {337, "ON", "bsyn_regpack", OFF},
    {337, "ON", "fsac_ff_enable_ram_register_packing", OFF},
    {337, "ON", "fsac_ff_enable_mac_register_packing", OFF},
    {337, "ON", "fitter_rams_make_lutram_look_bad", ON},
    {337, "ON", "cclk_disable_highest_sclk", ON},
    {337, "ON", "lchip_readback_clock_on_rowclk0", ON},
    {337, "ON", "route_fxpi_force_fxpi_to_leim", ON},
    {337, "ON", "fdrgn_disable_optimal_borrow", ON},
    {337, "ON", "sta_use_dynamic_borrowing", ON},
    {337, "ON", "vpr_unload_before_post_route", ON},
    {339, "QOR", "bsyn_no_op", ON},
    {339, "QOR", "apl_disable_timing", ON},
    {339, "QOR", "disable_dap_ble_ta_at_end_of_temperature", ON},
    {339, "QOR", "disable_dap_ble_other_ta", ON},
    {339, "Hold Only", "apl_disable_timing", ON},
    {339, "Hold Only", "ble_place_enable_timing", OFF},
    {339, "Hold Only", "bsyn_no_op", ON},
    {339, "Hold Only", "bsyn_post_route_fxpi", OFF},
    {339, "Hold Only", "bsyn_post_route_in_finalize", OFF},
    {339, "Hold Only", "bsyn_regpack", OFF},
    {339, "Hold Only", "bsyn_run_post_ble", OFF},
    {339, "Hold Only", "bsyn_run_post_quench", OFF},
    {339, "Hold Only", "bsyn_run_post_route", OFF},
    {339, "Hold Only", "bsyn_run_pre_apl", OFF},
    {339, "Hold Only", "cbe_place_enable_timing", OFF},
    {339, "Hold Only", "dap_ble_disable_lgm_optimization", ON},
    {339, "Hold Only", "dap_cbe_routability_moves_only", ON},
    {339, "Hold Only", "dap_lock_dsps_in_quenching", ON},
    {339, "Hold Only", "dap_lock_rams_in_quenching", ON},
    {339, "Hold Only", "dap_no_timing_moves", ON},
    {339, "Hold Only", "early_retiming_in_plan", OFF},
    {339, "Hold Only", "fdrgn_disable_optimal_borrow", ON},
    {339, "Hold Only", "fdrgn_enable_all_prefit_ops", OFF},
    {339, "Hold Only", "fdrgn_enable_regpack", OFF},
    {339, "Hold Only", "fdrgn_finalize_create_sta_reports", OFF},
    {339, "Hold Only", "fdrgn_finalize_spar_flow", ON},
    {339, "Hold Only", "fdrgn_perform_srn_ram_power_opt", OFF},
    {339, "Hold Only", "fit_finalize_runs_parasitics_hold_fixing", OFF},
    {339, "Hold Only", "flow_skip_retime_stage", ON},
    {339, "Hold Only", "fsac_ff_regpack_skip_timing_analysis", ON},
    {339, "Hold Only", "lsc_disable_timing", ON},
    {339, "Hold Only", "korvane_advanced_congestion_optimization", ON},
    {339, "Hold Only", "rtm_disable_racad_timing", ON},
    {339, "Hold Only", "skip_dap_ble_placement", ON},
    {339, "Hold Only", "vpr_route_hold_free_base_router", ON},
    {339, "Hold Only", "vpr_use_timing_tamer", OFF},
    {339, "Hold Only", "vpr_use_wirelength_place_dap", ON},
    {1178, "OPTIMIZED EFFORT", "apl_dp", ON},
    {1178, "OPTIMIZE FOR HIGH UTILIZATION", "lsc_process_lutram_region_first", ON},
};
// Stops the build when a row is added or dropped without changing the count here, so a lost or
// doubled line in the long table is noticed.
static_assert(std::size(k_switch_rows) == 97);

// Several variables give one switch different numbers, so the order of the groups matters. With
// 1178 = "HIGH EFFORT" and 841 = "ON", lsc_timing_gain_weight becomes 150 from the earlier group
// and the 10 of the 841 row is not used.
const FIXED_ROW<int> k_int_rows[] = {
    {1177, "ON", "lblk_num_lab_lines", 48},
    {1177, "ON", "vpr_cl_input_overuse_threshold", 25},
    {1178, "HIGH EFFORT", "apl_effort_multiplier", 120},
    {1178, "HIGH EFFORT", "apl_ble_timing_wt_update_frequency", 2},
    {1178, "HIGH EFFORT", "apl_cbe_timing_wt_update_frequency", 2},
    {1178, "HIGH EFFORT", "apl_sr_barrier", 50},
    {1178, "HIGH EFFORT", "apl_timing_min_crit_weight", 40},
    {1178, "HIGH EFFORT", "apl_timing_weight_norm", 300},
    {1178, "HIGH EFFORT", "lsc_timing_gain_weight", 150},
    {1178, "HIGH EFFORT", "lsc_timing_change_penalty", 100},
    {1178, "HIGH EFFORT", "lsc_path_based_weight_factor", 75000},
    {1178, "MAXIMUM EFFORT", "apl_effort_multiplier", 140},
    {1178, "MAXIMUM EFFORT", "apl_ble_timing_wt_update_frequency", 2},
    {1178, "MAXIMUM EFFORT", "apl_cbe_timing_wt_update_frequency", 2},
    {1178, "MAXIMUM EFFORT", "apl_sr_barrier", 50},
    {1178, "MAXIMUM EFFORT", "apl_timing_min_crit_weight", 50},
    {1178, "MAXIMUM EFFORT", "apl_timing_weight_norm", 350},
    {1178, "MAXIMUM EFFORT", "lsc_timing_gain_weight", 200},
    {1178, "MAXIMUM EFFORT", "lsc_timing_change_penalty", 120},
    {1178, "MAXIMUM EFFORT", "lsc_path_based_weight_factor", 90000},
    {841, "ON", "lsc_max_net_fanout_threshold", 50},
    {841, "ON", "lsc_iter1_distance_threshold", 3},
    {841, "ON", "lsc_iter2_distance_threshold", 4},
    {841, "ON", "lsc_iter3_distance_threshold", 6},
    {841, "ON", "lsc_iter4_distance_threshold", 6},
    {841, "ON", "lsc_iter5_distance_threshold", 8},
    {841, "ON", "lsc_distance_threshold", 8},
    {841, "ON", "lsc_cluster_max_spread", 600},
    {841, "ON", "lsc_iter1_cluster_max_spread", 300},
    {841, "ON", "lsc_iter2_cluster_max_spread", 400},
    {841, "ON", "lsc_iter3_cluster_max_spread", 600},
    {841, "ON", "lsc_iter4_cluster_max_spread", 600},
    {841, "ON", "lsc_inclusion_incr_factor", 200},
    {841, "ON", "lsc_bfc_area_limit_for_new_edges", 20},
    {841, "ON", "lsc_bfc_max_new_edges_per_node", 80},
    {841, "ON", "lsc_net_sharing_weight", 20000},
    {841, "ON", "lsc_timing_gain_weight", 10},
    {841, "ON", "lsc_hpwl_gain_weight", 80},
    {841, "ON", "lsc_hpwl_penalty_weight", 170},
    {841, "ON", "lsc_timing_change_penalty", 20},
    {841, "ON", "lsc_path_based_weight_factor", 20000},
    {333, "ON", "lblk_max_global_non_clock_non_aclear", 2},
    {337, "ON", "lblk_max_global_non_clock_non_aclear", 2},
    {842, "HIGH", "lsc_total_available_lab_ratio", 100000},
    {842, "AGGRESSIVE", "lsc_total_available_lab_ratio", 100000},
    {842, "AGGRESSIVE", "lsc_min_number_of_runs", 9},
    {339, "QOR", "apl_effort_multiplier", 50},
    {339, "Hold Only", "apl_ble_effort_multiplier", 70},
    {339, "Hold Only", "apl_cbe_effort_multiplier", 100},
    {339, "Hold Only", "apl_effort_multiplier", 10},
    {821, "EXTRA EFFORT", "lsc_min_number_of_runs", 9},
};
static_assert(std::size(k_int_rows) == 51);

// Values are kept as text because cfg_set_value gets them exactly as spelled: "1.07" needs no
// conversion and "1.00" keeps its two decimals.
const FIXED_ROW<const char *> k_text_rows[] = {
    {1177, "ON", "gr_pres_fac_base", "1.07"},
    {1177, "ON", "gr_target_maximum_utilization", "1.00"},
    {339, "Hold Only", "vpr_pres_fac_mult", "100.0"},
};
static_assert(std::size(k_text_rows) == 3);

// Route emulation, triggered by 334 = "ON".
const char *const k_emulation_switches[] = {
    "apl_grid_spread_use_aggr_ovg_redn", "apl_ble_disable_optimize_clock_nets", "apl_do_early_congestion_bloating",
    "apl_do_aggressive_bloating",        "apl_lsc_emulation_flow",
};
// These pairs carry no variable or trigger; build_tables supplies 334 and "ON". They are appended
// behind the fixed rows, so they give way on shared names: with 841 and 334 both "ON",
// lsc_bfc_area_limit_for_new_edges becomes 20 from the 841 row, not 12.
const std::pair<const char *, int> k_emulation_ints[] = {
    {"apl_cbe_max_bloat_factor", 40},
    {"apl_lab_pin_normalizing_factor", 60},
    {"apl_spread_sigma_factor", 130},
    {"apl_spread_util_water_level", 97},
    {"apl_layer_spread_levels", 4},
    {"apl_global_net_weight", 10},
    {"apl_num_non_optimized_globals", 10},
    {"apl_high_fanout_threshold", 100},
    {"apl_ble_high_fanout_scaling_factor", 50},
    {"apl_cbe_high_fanout_scaling_factor", 10},
    {"apl_global_weight_enhancement", 20},
    {"apl_total_cong_threshold", 2},
    {"apl_cong_wire_bloating_weight", 250},
    {"apl_lab_low_util_goal", 50},
    {"apl_cbe_linearize_timing_weights", 500},
    {"apl_cbe_timing_wt_update_frequency", 7},
    {"lsc_max_net_fanout_threshold", 50},
    {"lsc_bfc_area_limit_for_new_edges", 12},
    {"lsc_bfc_max_new_edges_per_node", 30},
    {"lsc_net_sharing_weight", 20000},
    {"lsc_timing_gain_weight", 5},
    {"lsc_hpwl_gain_weight", 80},
    {"lsc_hpwl_penalty_weight", 170},
    {"lsc_timing_change_penalty", 10},
    {"lsc_path_based_weight_factor", 20000},
};
// The second value, 60,000,000,000, is too large for a 32-bit int, so it has to go through the
// text table rather than the integer one.
const std::pair<const char *, const char *> k_emulation_texts[] = {
    {"apl_low_temp_hc_ar", "0.0"},
    {"vpr_maximum_heap_ops_for_routing", "6e+10"},
};

// Base family 50, triggered by 1176 = "ON".
const std::pair<const char *, uint8_t> k_family_50_switches[] = {
    {"vpr_mco_fast_and_slow_cold_models", OFF},
    {"disable_pda_during_routing", ON},
    {"vpr_guardband_multiplier_router_slack_allocation_stage", ON},
    {"vpr_guardband_multiplier_router_stage", ON},
    {"vpr_disable_global_router", ON},
};
const std::pair<const char *, int> k_family_50_ints[] = {
    {"vpr_sp_clk_abs_gband_mult", 4},
    {"vpr_route_timing_tamer_max_num_convergences", 1},
};
const std::pair<const char *, const char *> k_family_50_texts[] = {
    {"vpr_sp_clk_frac_gband_mult", "1.5"},
    {"vpr_sp_max_cross_clock_abs_gband_mult_float", "1.5"},
};

// Enum values of variable 324. They can't serve as triggers directly, since apply_rows compares
// text; build_tables turns each into its user string first.
constexpr int TIMING_MODES[] = {32, 33, 34, 35};

// One list per value type, because each type needs its own setter. The order inside a list decides
// between rows that match the same switch.
struct TABLES
{
    std::vector<KCU_IMPLIED_INI_SWITCH> switches;
    std::vector<KCU_IMPLIED_INI_INT> ints;
    std::vector<KCU_IMPLIED_INI_STRING> texts;
};

// Copies the fixed rows first and appends the conditional ones, so a fixed row wins over an
// appended row on the same switch when both match. The lists are built afresh on each call, which
// lets the family, the release-branch test and the disabling switch be read as they are at that
// time.
TABLES build_tables(DEV_FAMILY_ENUM base_family)
{
    TABLES t;
    for (const auto &r : k_switch_rows)
        t.switches.push_back({r.variable, r.trigger, r.name, r.value});
    for (const auto &r : k_int_rows)
        t.ints.push_back({r.variable, r.trigger, r.name, r.value});
    for (const auto &r : k_text_rows)
        t.texts.push_back({r.variable, r.trigger, r.name, r.value});

    // Turning this switch on drops only the extra emulation lists. The fixed 334 rows above are
    // already in the tables and still apply.
    if (!cfg_is_on("disable_route_emulation_flow", false))
    {
        for (const char *name : k_emulation_switches)
            t.switches.push_back({334, "ON", name, ON});
        for (const auto &[name, value] : k_emulation_ints)
            t.ints.push_back({334, "ON", name, value});
        for (const auto &[name, value] : k_emulation_texts)
            t.texts.push_back({334, "ON", name, value});
    }
    // Extra rows for this base family only. They share the trigger 1176 = "ON" with fixed rows but
    // sit in a later run, so apply_rows fetches that option again for them.
    if (base_family == DEV_FAMILY_DROVENAL)
    {
        for (const auto &[name, value] : k_family_50_switches)
            t.switches.push_back({1176, "ON", name, value});
        for (const auto &[name, value] : k_family_50_ints)
            t.ints.push_back({1176, "ON", name, value});
        for (const auto &[name, value] : k_family_50_texts)
            t.texts.push_back({1176, "ON", name, value});
    }
    // Adds rows for variable 324 in one unbroken run per list, so apply_rows needs one lookup for
    // the four modes together. A DROVENAL revision gets four switch rows here and no integer or
    // text rows; a SARNDEL revision gets four switch rows, eight integer rows and four text rows.
    for (int mode : TIMING_MODES)
    {
        const std::string trigger = acf_enum_type_to_user_string(static_cast<ACF_ENUM_VALUE_ENUM>(mode));
        if (base_family != DEV_FAMILY_DROVENAL)
        {
            t.ints.push_back({324, trigger, "dap_temperatures_between_timing_analyses", 2});
            t.texts.push_back({324, trigger, "vpr_cbe_placement_inner_num_mult", "1.2"});
        }
        t.switches.push_back({324, trigger, "vpr_dap_high_effort_delay_budgets", ON});
        // Nested in no family test of its own kind above, so SARNDEL gets this row in addition to
        // the two rows just added for families other than DROVENAL.
        if (base_family == DEV_FAMILY_SARNDEL)
            t.ints.push_back({324, trigger, "lsc_routing_fxpi_distance_threshold", 10});
    }
    // On a release branch either variable turns the checks off. Both rows write the same value, so
    // their order doesn't matter, and a value that was set beforehand still keeps the switch as it
    // is.
    if (ver_is_release_branch())
    {
        t.switches.push_back({1176, "ON", "u2b2_run_post_fit_checks", OFF});
        t.switches.push_back({332, "ON", "u2b2_run_post_fit_checks", OFF});
    }
    return t;
}

// Walks rows in order, fetching a variable's option once per run of rows on
// that variable, and calls set for every row whose trigger the option holds
// and whose switch has no value yet.
template <class ROW_TYPE, class SET>
void apply_rows(const HDB_NAMESPACE *section, const std::vector<ROW_TYPE> &rows, bool lookup_flag, SET set)
{
    // Kept across rows of one run. A null result is kept too, so a variable without an option is
    // not looked up again for its remaining rows.
    const HDB_OPTION *option = nullptr;
    const ROW_TYPE *previous = nullptr;
    for (const ROW_TYPE &row : rows)
    {
        // Only the neighbouring row is compared, so grouping rows by variable saves lookups but
        // isn't needed for a right result. The fixed switch rows go 1176, 842, 1176, which costs a
        // second lookup of 1176.
        if (previous == nullptr || previous->variable != row.variable)
            option = HDB_OPTION::get_option(section, row.variable, lookup_flag, SWITCH_PROCESSING_FLAGS);
        // Must come before the skips below. If a mismatch left it at an older row, the sequence
        // 1176, 842, 1176 could look like an unbroken run at the third row, and the option of 842
        // would be tested against a trigger meant for 1176.
        previous = &row;
        if (option == nullptr || gen_stricmp(option->get_string_value(), row.trigger) != 0)
            continue;
        // Tested right before each set rather than once up front, so a value written by an earlier
        // row of this same call also blocks later rows. A switch whose value is the empty string
        // counts as having none.
        if (cfg_get_value(row.name).empty())
            set(row);
    }
}
} // namespace

// Builds the three lists from the base family, then applies them in the order switches, integers,
// texts. Each pass reads the options from the revision section and writes through the cfg_
// functions, so the result is left in the switch settings and nothing is returned.
void kcu_set_ini_switches_implied_by_settings(CMP_FACADE *facade)
{
    MSG_ASSERT(MODULE, facade != NULL);
    const HDB_NAMESPACE *section = facade->get_revision_section();
    // Built completely before the first row is applied, so a switch set below cannot change which
    // rows this call works with.
    const TABLES tables = build_tables(facade->get_base_family_enum());
    apply_rows(section, tables.switches, false, [](const KCU_IMPLIED_INI_SWITCH &row) {
        if (row.on != 0)
        {
            cfg_set_on(row.name);
            kcu_debug_print("Setting INI %s to on", row.name);
        }
        else
        {
            cfg_set_off(row.name);
            kcu_debug_print("Setting INI %s to off", row.name);
        }
    });
    apply_rows(section, tables.ints, false, [](const KCU_IMPLIED_INI_INT &row) {
        kcu_debug_print(2, "Setting INI %s to %d", row.name, row.value);
        cfg_set_int_value(row.name, row.value);
    });
    // The text pass gives lookup_flag as true where the two passes above give false; keep that
    // difference when merging or copying these calls.
    apply_rows(section, tables.texts, true, [](const KCU_IMPLIED_INI_STRING &row) {
        kcu_debug_print("Setting INI %s to %s", row.name, row.value);
        cfg_set_value(row.name, row.value);
    });
}
