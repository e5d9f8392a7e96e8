// The logic utilization block of the resource usage summary for devices
// whose logic is built from LGMs in LABs: LGMs and how they were reached,
// LABs, LUTs by size, LUT RAM and registers.
#include <string>

#include "atomutils/cut_rpt_atom_locations.h"
#include "atomutils/cut_rpt_atom_stats.h"
#include "atomutils/cut_rpt_logic_utilization.h"
#include "cmp_facade.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "khd_utils_sys.h"
#include "partloader/partloader.h"
#include "pipelinesites/pipelinesites.h"
#include "recompilestate/recompilestate.h"
#include "reportstore/reportstore.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_summary_sections.h"
#include "switchreader/switchreader.h"

namespace
{
// Basic-information integers: LGMs per LAB, registers per LGM.
constexpr int BASIC_INT_LGMS_PER_LAB = 24;
constexpr int BASIC_INT_REGISTERS_PER_LGM = 34;
// Tested on the user's device family to choose between the two ways of counting wire LUTs in
// add_lut_rows.
constexpr int FAMILY_TRAIT_WIRE_LUT_COUNT = 194;
// Tested on the device, not the family, to decide whether add_register_rows splits registers into
// flip-flops and latches.
constexpr int DEVICE_TRAIT_LATCHES = 56;
// Used both to ask how many LABs the device has and to look up the name they are printed under, so
// the number and the label describe the same element.
constexpr DEV_ELEMENT_ENUM ELEMENT_LAB = DEV_ELEMENT_RAM_BLOCK; // 226

// Held as std::string, as is INDENT, so that labels can be joined with + from the left.
const std::string TAB = RDB_TAB;
const std::string INDENT = RDB_INDENT;

void add_count(RDB_TABLE_OBJECT *table, const std::string &label, int count)
{
    table->add_row(rpt_make_name_count_row(label, count, 10));
}

void add_value(RDB_TABLE_OBJECT *table, const std::string &label, const std::string &value)
{
    table->add_row(rpt_make_name_value_row(label, value));
}

// Adds nothing when no row can be made from the record, so a caller can't count on a new row after
// the call.
void add_usage(RDB_TABLE_OBJECT *table, const std::string &label, int used, int available)
{
    RPT_USAGE_RECORD record;
    record.name = label;
    record.used = used;
    record.available = available;
    record.separate_percent = true;
    RDB_TABLE_ROW *row = rpt_make_usage_row_from_record(record);
    if (row != nullptr)
        table->add_row(row);
}

// An item the device doesn't define counts as 0. The capacities are products of these values, so
// one undefined item makes the capacity built on it 0.
int basic_int(const DEV_BASIC_INFO *info, int item)
{
    return info->is_valid_int_enum(item) ? info->get_int_data(item) : 0;
}

// The design of the empty name without BBIC partitions: the wire-LUT rows
// are shown for it only.
bool design_shows_wire_luts()
{
    KHD_ROOT &root = KHD_ROOT::get();
    // The existence test must come first: it keeps get_design from being called when there is no
    // such design.
    return root.has_design("") && !KHD_UTILS::has_bbic_partitions(root.get_design(""));
}

std::string lab_name()
{
    return rpt_get_device_element_name(ELEMENT_LAB) + "s";
}
} // namespace

// Fills locations from the best data at hand and reports which kind that was. Placer data wins
// over clustering data, and made-up locations are the last resort. The caller needs the answer as
// well as the locations, because it decides whether usage above the device's capacity may be
// shown.
RPT_COLLECTOR::PLACEMENT_SOURCE RPT_COLLECTOR::choose_placement_source(CUT_RPT_ATOM_LOCATIONS &locations) const
{
    if (CUT_RPT_ATOM_LOCATIONS::did_placer_store_block_locations())
    {
        rpt_debug_printf(2, "RPT: Using Real Placement Data for Reporting");
        locations.get_locations_from_placed_netlist();
        return PLACEMENT_SOURCE::PLACED;
    }
    if (CUT_RPT_ATOM_LOCATIONS::did_clustering_store_block_locations())
    {
        rpt_debug_printf(2, "RPT: Using Clustering Data for Reporting");
        locations.get_locations_from_clustered_netlist();
        return PLACEMENT_SOURCE::CLUSTERED;
    }
    rpt_debug_printf(2, "RPT: Using Prefit Fake Data for Reporting");
    locations.generate_fake_locations_for_estimation(true);
    return PLACEMENT_SOURCE::ESTIMATED;
}

// Collects the counts, limits them to the device where needed, and adds the rows group by group in
// the order they are read. The result is the number of I/O flip-flops, which has no row here and
// is left to the caller. Without a loaded device it returns -1 and the table stays untouched, so
// -1 must not be taken for a count.
int RPT_COLLECTOR::add_logic_utilization_section(RDB_TABLE_OBJECT *table)
{
    RPT_ASSERT(m_device_info != NULL);
    RPT_CHECK(m_device_info->is_6ble, "is_6ble");
    if (m_dev_device == nullptr)
        return -1;
    const DEV_BASIC_INFO *basic_info = m_dev_device->get_basic_info();
    RPT_ASSERT(basic_info != NULL);
    RPT_ASSERT(m_atom_netlist != NULL);

    CUT_RPT_ATOM_LOCATIONS locations(*m_atom_netlist);
    // Must run before the ALE counts are made, because they are derived from the locations filled
    // in here.
    const PLACEMENT_SOURCE source = choose_placement_source(locations);
    const bool clustered = source == PLACEMENT_SOURCE::CLUSTERED;
    // Real placement is held to the capacity. Clustering results may go over it, and so may an
    // estimate unless m_no_routing is set; the numbers are then shown as counted, so the reader
    // can see by how much the design is too big.
    const bool allow_over_use = source == PLACEMENT_SOURCE::CLUSTERED ||
                                (source == PLACEMENT_SOURCE::ESTIMATED && !m_no_routing);

    const CUT_RPT_ATOM_STATS stats(*m_atom_netlist, m_base_device_family);
    CUT_RPT_ALE_COUNT ale_count;
    ale_count.update_ale_counts_from_placement(*m_atom_netlist, locations, m_base_device_family,
                                               m_facade->get_action_pt_instance());

    // Clustering data is tested first, so the tracker is asked here only in that case. Level 3 is
    // the one that add_packing_difficulty_row shows as not applicable. Clustering locations that
    // came from the pre-checker don't count as difficult.
    const bool difficult = clustered && cut_rpt_whitespace_tracker.get_clustering_difficulty_of_atoms(*m_atom_netlist) == 3 &&
                           !CUT_RPT_ATOM_LOCATIONS::did_clustering_store_block_locations_come_from_pre_checker();
    CUT_ALE_UTILIZATION_STATISTICS statistics;
    cut_rpt_whitespace_tracker.get_logic_utilization_stats(statistics, *m_atom_netlist, stats, ale_count, difficult,
                                                           false);
    CUT_RPT_LOGIC_UTILIZATION utilization;
    // Needs both the placement counts and the statistics, so it has to follow the two calls that
    // fill them.
    utilization.collect_counts(ale_count, statistics);
    // Storing comes before loading: swapping them would store the loaded values instead of the
    // ones just collected. The rows below use utilization as the load leaves it.
    KTK_RR_STATE_MANAGER::store_logic_utilization_values_for_rapid_recompile(utilization);
    KTK_RR_STATE_MANAGER::load_logic_utilization_values_for_rapid_recompile(utilization);

    const int labs = CUT_RPT_UTILITY::get_dev_elements_available(ELEMENT_LAB);
    // Capacities are multiplied up from the LAB count. With 100 LABs, 10 LGMs per LAB and 4
    // registers per LGM, for example, there would be 1000 LGMs and 4000 registers.
    const int lgm_capacity = labs * basic_int(basic_info, BASIC_INT_LGMS_PER_LAB);
    const int register_capacity = lgm_capacity * basic_int(basic_info, BASIC_INT_REGISTERS_PER_LGM);
    // Limits the needed LGMs alone; the final, recoverable and unavailable counts stay as
    // collected. With a capacity of 1000, a need of 1050 is shown as 1000 unless over-use is
    // allowed.
    if (utilization.needed_lgms > lgm_capacity && !allow_over_use)
        utilization.needed_lgms = lgm_capacity;

    add_lgm_rows(table, utilization, lgm_capacity);
    add_packing_difficulty_row(table, cut_rpt_whitespace_tracker.get_clustering_difficulty_of_atoms(*m_atom_netlist));

    RPT_USAGE_RECORD total_labs;
    int lab_count = 0;
    // Fills the label and the count together, so the usage record below can be completed from one
    // source.
    make_total_lab_label(ale_count, total_labs.name, lab_count);
    total_labs.used = lab_count;
    total_labs.available = labs;
    total_labs.separate_percent = true;
    // Same limit as for the LGMs. add_lab_rows takes the same surplus off the logic LABs, so that
    // the parts still add up to this total where it can.
    if (!allow_over_use && total_labs.available < total_labs.used)
        total_labs.used = total_labs.available;
    if (RDB_TABLE_ROW *row = rpt_make_usage_row_from_record(total_labs))
        table->add_row(row);
    add_lab_rows(table, ale_count, total_labs, allow_over_use);
    table->add_row(rpt_make_blank_row());
    add_lut_rows(table, stats);
    add_lutram_rows(table, stats);
    // Scratch record that add_register_rows fills anew for each usage row; nothing in it is read
    // after the call.
    RPT_USAGE_RECORD record;
    record.separate_percent = true;
    add_register_rows(table, ale_count, stats, record, register_capacity);

    if (cfg_is_on("logic_util_print_lgms_adjustment_for_power", true))
    {
        add_count(table, RDB_LU_ALMS_ADJUSTMENT_FOR_POWER,
                  utilization.memory_lgms - utilization.final_lgms + ale_count.power_adjustment);
        table->add_row(rpt_make_blank_row());
    }
    table->set_footer("");
    return stats.get_io_dff_count();
}

// Prints the LGM figures from the needed total down to the reasons why LGMs are unavailable. In
// BBIC mode the final count stands in for the needed one, and the recoverable and unavailable
// figures are replaced by not applicable.
void RPT_COLLECTOR::add_lgm_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_LOGIC_UTILIZATION &u, int lgm_capacity)
{
    RPT_CHECK(table != nullptr, "table_object");
    const bool bbic = get_report_mode() == CUT_RPT_REPORT_MODE::BBIC;
    const bool fxpi = FXPI::is_fxpi_family(m_base_device_family);
    const int needed = bbic ? u.final_lgms : u.needed_lgms;
    // The needed figure appears twice: as usage against the capacity, then as a plain count that
    // opens the breakdown.
    add_usage(table, RDB_LOGIC_UTILIZATION_LGM, needed, lgm_capacity);
    add_count(table, RDB_LU_LGM_NEEDED, needed);
    add_usage(table, TAB + RDB_LU_LGM_FINAL + RDB_LU_LGM_EQN, u.final_lgms, lgm_capacity);
    // Fully and half used LGMs are added together here and in the LUT-only row. The FXPI family
    // changes the label, not the number.
    add_count(table, TAB + TAB + (fxpi ? RDB_LU_LGM_LUT_REG_CIRCUITRY : RDB_LU_LGM_LUT_FF),
              u.lut_and_register_lgms_full + u.lut_and_register_lgms_half);
    add_count(table, TAB + TAB + RDB_LU_LGM_LUT, u.lut_only_lgms_full + u.lut_only_lgms_half);
    add_count(table, TAB + TAB + (fxpi ? RDB_LU_LGM_REG_CIRCUITRY : RDB_LU_LGM_FF), u.register_only_lgms);
    add_count(table, TAB + TAB + RDB_LU_LGM_MEM + " " + RDB_LU_ALMS_MEM_NOTE, u.memory_lgms);
    // Decided once for both branches, so the virtual I/O row is present or absent regardless of
    // the report mode.
    const bool show_virtual_ios = !CUT_RPT_ATOM_STATS::should_virtual_ios_be_ignored_for_all_reporting();
    // Lists the same labels in the same order as the other branch, plus two lines saying that a
    // section is not shown. A row added to one branch is wanted in the other as well.
    if (bbic)
    {
        const std::string not_shown = TAB + TAB + RDB_BBIC_REPORT_SECTION_NOT_SHOWN;
        add_value(table, TAB + RDB_LU_LGM_RECOVERABLE, RDB_NOT_APPLICABLE);
        add_value(table, not_shown, " ");
        add_value(table, TAB + RDB_LU_LGM_UNAVAILABLE + RDB_LU_LGM_EQN, RDB_NOT_APPLICABLE);
        add_value(table, not_shown, " ");
        add_value(table, TAB + TAB + RDB_LU_LGM_UNAVAILABLE_LOCATION_CONSTRAINED_LOGIC, RDB_NOT_APPLICABLE);
        add_value(table, TAB + TAB + RDB_LU_LGM_UNAVAILABLE_LAB_WIDE_SIGNALS, RDB_NOT_APPLICABLE);
        add_value(table, TAB + TAB + RDB_LU_LGM_UNAVAILABLE_LAB_INPUT_LIMITS, RDB_NOT_APPLICABLE);
        if (show_virtual_ios)
            add_value(table, TAB + TAB + RDB_LU_LGM_UNAVAILABLE_VIRTUAL_IOS, RDB_NOT_APPLICABLE);
    }
    else
    {
        add_usage(table, TAB + RDB_LU_LGM_RECOVERABLE, u.recoverable_lgms, lgm_capacity);
        add_usage(table, TAB + RDB_LU_LGM_UNAVAILABLE + RDB_LU_LGM_EQN, u.unavailable_lgms, lgm_capacity);
        add_count(table, TAB + TAB + RDB_LU_LGM_UNAVAILABLE_LOCATION_CONSTRAINED_LOGIC,
                  u.unavailable_location_constrained_lgms);
        add_count(table, TAB + TAB + RDB_LU_LGM_UNAVAILABLE_LAB_WIDE_SIGNALS, u.unavailable_lab_wide_signal_lgms);
        add_count(table, TAB + TAB + RDB_LU_LGM_UNAVAILABLE_LAB_INPUT_LIMITS, u.unavailable_lab_input_limit_lgms);
        if (show_virtual_ios)
            add_count(table, TAB + TAB + RDB_LU_LGM_UNAVAILABLE_VIRTUAL_IOS, u.get_unavailable_ales_virtual_ios());
    }
    table->add_row(rpt_make_blank_row());
}

// High is the starting text, so it covers level 2 and any level without a case of its own; 3 means
// that there is no level to show.
void RPT_COLLECTOR::add_packing_difficulty_row(RDB_TABLE_OBJECT *table, int difficulty)
{
    const char *text = RDB_LU_PACKING_DIFFICULTY_HIGH;
    if (difficulty == 0)
        text = RDB_LU_PACKING_DIFFICULTY_LOW;
    else if (difficulty == 1)
        text = RDB_LU_PACKING_DIFFICULTY_MEDIUM;
    else if (difficulty == 3)
        text = RDB_NOT_APPLICABLE;
    add_value(table, RDB_LU_PACKING_DIFFICULTY, text);
    table->add_row(rpt_make_blank_row());
}

void RPT_COLLECTOR::make_total_lab_label(const CUT_RPT_ALE_COUNT &ale_count, std::string &label, int &count) const
{
    label = std::string(RDB_TOTAL) + " " + lab_name();
    // Family 70 gets the plain label, without the partial-or-complete remark.
    if (m_base_device_family != 70)
        label += RDB_LU_PARTIAL_OR_COMPLETE;
    // Logic and memory LABs make up the total, the same two counts that add_lab_rows lists
    // separately.
    count = ale_count.logic_labs + ale_count.memory_labs;
}

void RPT_COLLECTOR::add_lab_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_ALE_COUNT &ale_count,
                                 const RPT_USAGE_RECORD &total_labs, bool allow_over_use)
{
    int logic = ale_count.logic_labs;
    const int memory = ale_count.memory_labs;
    // With 90 logic LABs, 20 memory LABs and 100 available, the excess is 10. Logic is then shown
    // as 80 and memory stays 20, which matches the total already limited to 100.
    const int excess = logic + memory - total_labs.available;
    // Memory LABs are never reduced. If the excess is as large as the logic count or larger, logic
    // is left as it is, so it can't drop to zero or below.
    if (excess > 0 && !allow_over_use && logic > excess)
        logic -= excess;
    add_count(table, TAB + INDENT + RDB_LOGIC + " " + lab_name(), logic);
    add_count(table, TAB + INDENT + RDB_MEMORY + " " + lab_name() + " " + RDB_LU_LABS_MEM_NOTE, memory);
}

void RPT_COLLECTOR::add_lut_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_ATOM_STATS &stats)
{
    const std::string p = TAB + INDENT;
    add_count(table, std::string(RDB_LU_COMB_ALUT) + " " + RDB_LU_LUTS_LOGIC, stats.get_lut_count());
    const int inputs_per_lut = CUT_LCELL_UTIL::max_lut_inputs(m_base_device_family);
    // The rows below start at 7 or 8 inputs, so a family with another maximum would need rows of
    // its own.
    RPT_ASSERT(inputs_per_lut >=7 && inputs_per_lut <=8);
    if (inputs_per_lut == 8)
        add_count(table, p + RDB_TOTAL_8LUTS, stats.get_nlut_count(8));
    add_count(table, p + RDB_TOTAL_7LUTS, stats.get_nlut_count(7));
    add_count(table, p + RDB_TOTAL_6LUTS, stats.get_nlut_count(6));
    add_count(table, p + RDB_TOTAL_5LUTS, stats.get_nlut_count(5));
    add_count(table, p + RDB_TOTAL_4LUTS, stats.get_nlut_count(4));
    // Zero to three inputs share one row; with the rows above, each LUT size up to 8 has a place.
    add_count(table, p + RDB_TOTAL_LTE_3LUTS,
              stats.get_nlut_count(3) + stats.get_nlut_count(2) + stats.get_nlut_count(1) + stats.get_nlut_count(0));
    // Wire LUTs are the last row, so leaving here drops nothing else.
    if (!design_shows_wire_luts())
        return;
    // Families with the trait have their wire LUTs counted from the netlist; the others use the
    // number already in the statistics.
    const int wire_luts = DEV_FAMILY_MANAGER::get().test_trait_of(m_user_device_family, FAMILY_TRAIT_WIRE_LUT_COUNT)
                              ? rpt_count_wire_luts(m_atom_netlist, m_base_device_family)
                              : stats.get_wire_lut_count();
    add_count(table, std::string(RDB_LU_COMB_ALUT) + " " + RDB_LU_LUTS_WIRELUT, wire_luts);
}

void RPT_COLLECTOR::add_lutram_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_ATOM_STATS &stats)
{
    // A design without LUT RAM gets no rows at all, not even the blank one that closes the block.
    if (stats.get_lutram_count() <= 0)
        return;
    const std::string p = TAB + INDENT;
    // These two families show the shallow modes in a row of their own; for the others they are
    // added to the 32-deep row.
    const bool sixteen_deep = m_base_device_family == 61 || m_base_device_family == 9;
    add_count(table, RDB_LU_ALUT_MEM_BY_MODE, stats.get_lutram_count());
    add_count(table, p + RDB_LU_MEM_BY_MODE_64, stats.get_lutram_depth_count(6));
    // The argument is the depth as a power of two: 6 goes with the 64 row and 5 with the 32 row,
    // so these are depths of 16 and less. With 7 memories at level 5 and 5 shallow ones, families
    // 61 and 9 show 7 and 5, the others a single 12.
    const int shallow = stats.get_lutram_depth_count(4) + stats.get_lutram_depth_count(3) +
                        stats.get_lutram_depth_count(2) + stats.get_lutram_depth_count(1);
    add_count(table, p + RDB_LU_MEM_BY_MODE_32,
              stats.get_lutram_depth_count(5) + (sixteen_deep ? 0 : shallow));
    if (sixteen_deep)
        add_count(table, p + RDB_LU_MEM_BY_MODE_16, shallow);
    table->add_row(rpt_make_blank_row());
}

// Prints the register total, then its split by type and, outside the FXPI families, by function.
// The record is the caller's and is overwritten by each usage row.
void RPT_COLLECTOR::add_register_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_ALE_COUNT &ale_count,
                                      const CUT_RPT_ATOM_STATS &stats, RPT_USAGE_RECORD &record,
                                      int register_capacity)
{
    // Primary and secondary registers are each measured against half of the capacity: of 4000
    // registers, 2000 each.
    const int half = register_capacity / 2;
    const std::string p1 = TAB + INDENT;
    const std::string p2 = TAB + TAB + INDENT;
    const std::string p3 = TAB + TAB + TAB + INDENT;
    const bool fxpi = FXPI::is_fxpi_family(m_base_device_family);
    // The FXPI count is asked for only in FXPI families; elsewhere it stays 0 and has no row.
    const int fxpi_registers = fxpi ? CUT_RPT_UTILITY::get_fxpi_registers_used(*m_atom_netlist) : 0;
    auto usage = [&](const std::string &label, int used, int available) {
        record.name = label;
        record.used = used;
        record.available = available;
        record.separate_percent = true;
        if (RDB_TABLE_ROW *row = rpt_make_usage_row_from_record(record))
            table->add_row(row);
    };

    table->add_row(rpt_make_blank_row());
    // For FXPI the total is the sum of the three counts listed below it. Otherwise it comes from
    // the netlist statistics, while the primary and secondary rows come from the placement counts.
    add_count(table, RDB_LU_FF_LOGIC_REGISTERS,
              fxpi ? ale_count.primary_registers + ale_count.secondary_registers + fxpi_registers
                   : stats.get_lab_dff_count());
    // A blank value makes the row a heading for the indented rows under it.
    add_value(table, p1 + RDB_LU_FF_BY_TYPE, " ");
    if (fxpi)
    {
        add_value(table, p2 + RDB_LU_FF_BY_TYPE_LAB_LOGIC, " ");
        usage(p3 + RDB_LU_FF_BY_TYPE_PRIM, ale_count.primary_registers, half);
        usage(p3 + RDB_LU_FF_BY_TYPE_SEC, ale_count.secondary_registers, half);
        add_count(table, p2 + RDB_LU_FF_BY_TYPE_FXPI, fxpi_registers);
    }
    else
    {
        usage(p2 + RDB_LU_FF_BY_TYPE_PRIM, ale_count.primary_registers, half);
        usage(p2 + RDB_LU_FF_BY_TYPE_SEC, ale_count.secondary_registers, half);
    }
    // Relies on m_dev_device being set, which add_logic_utilization_section makes sure of by
    // returning early without it.
    if (DEV_PART_MANAGER::get().test_device_trait_of(m_dev_device->get_basic_info()->get_device_enum(),
                                                     DEVICE_TRAIT_LATCHES))
    {
        // Latches are contained in the primary and secondary counts, so they are taken out here:
        // 300 primary and 100 secondary with 20 latches give 380 flip-flops. Both rows are
        // measured against the full capacity, not half of it.
        usage(p2 + RDB_LU_FF_LOGIC_FLIP_FLOPS,
              ale_count.primary_registers + ale_count.secondary_registers - ale_count.latches, register_capacity);
        usage(p2 + RDB_LU_FF_LOGIC_LATCHES, ale_count.latches, register_capacity);
    }
    if (!fxpi)
    {
        add_value(table, p1 + RDB_LU_FF_BY_FUNCTION, " ");
        add_count(table, p2 + RDB_LU_FF_BY_FUNCTION_DESIGN, stats.get_design_lab_ff_count());
        add_count(table, p2 + RDB_LU_FF_BY_FUNCTION_ROUTER, stats.get_router_duplicated_lab_ff_count());
    }
    table->add_row(rpt_make_blank_row());
    if (fxpi)
    {
        add_count(table, RDB_LU_CONTROL_CIRCUITRY_FOR_POWER, ale_count.bypass_registers);
        table->add_row(rpt_make_blank_row());
    }
}
