// The report manager: panel selection, detaching, filing and folders.
#include "rpt_manager.h"

#include <ctime>

#include "cmp_facade.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "chipstate/chipstate.h"
#include "ioloading/ioloading.h"
#include "lockkit/lockkit.h"
#include "partcatalog/partcatalog.h"
#include "reportstore/rdb_memory.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// Builds the panels of the fitter report one at a time and files each in its folder. A constant
// table indexed by panel number gives the name, the home folder and the way the panel is made.
// collect_report_panel follows that entry: it calls a collector method, or runs its own switch for
// panels that need a condition, a loaded library or an object already lying in the results folder.
// What comes out goes to add_panel_to_report_unless_empty_table, which takes ownership and deletes
// tables that are too short. The manager owns the device info and the collector, and remembers the
// fitter section after its first lookup.
enum class FOLDER
{
    NONE,    // never filed by the manager
    IO,      // the I/O standards folder of the fitter section
    SECTION, // the fitter section itself
    RULES,   // the I/O rules folder under the results folder
    XCB,
    CONTENT,
    ROUTING,
};

// Tells collect_report_panel which pointer of a PANEL entry it may call. NOTHING and SPECIAL
// entries carry null in both pointers, so the source has to be tested before either one is used.
enum class SOURCE
{
    NOTHING,
    PLAIN,   // a collector taking no arguments
    WITH_OK, // a collector taking ok
    SPECIAL, // built by collect_report_panel itself
};

using PLAIN_COLLECTOR = RDB_OBJECT *(RPT_COLLECTOR::*)();
using OK_COLLECTOR = RDB_OBJECT *(RPT_COLLECTOR::*)(bool);

// One row of the panel table. It is filled by position in the helpers below and in one braced row
// of the table, so a change in the order of the fields must be repeated in those places.
struct PANEL
{
    const char *name;
    FOLDER folder;
    SOURCE source;
    PLAIN_COLLECTOR plain;
    OK_COLLECTOR with_ok;
};

// The four helpers keep source and pointers in step: PLAIN comes with a plain collector, WITH_OK
// with one that takes ok, and the other two with none. A PLAIN row with a null pointer would crash
// when the panel is collected, as the pointer is called without a test.
constexpr PANEL none(const char *name) { return {name, FOLDER::NONE, SOURCE::NOTHING, nullptr, nullptr}; }
constexpr PANEL plain(const char *name, FOLDER folder, PLAIN_COLLECTOR c) { return {name, folder, SOURCE::PLAIN, c, nullptr}; }
constexpr PANEL with_ok(const char *name, FOLDER folder, OK_COLLECTOR c) { return {name, folder, SOURCE::WITH_OK, nullptr, c}; }
constexpr PANEL special(const char *name, FOLDER folder) { return {name, folder, SOURCE::SPECIAL, nullptr, nullptr}; }

using C = RPT_COLLECTOR;
// The panel's enum value is the index, so the rows must stand in the order of
// RPT_COLLECTOR_PANEL_ENUM; nothing checks this, and a swapped row would run the wrong collector.
// A row too many does not compile, but a missing one does: the last entry would then be
// zero-filled, with a null name. The compiler does check that each collector has the signature its
// helper expects.
const PANEL s_panels[RPT_PANEL_COUNT] = {
    none("RPT_PANEL_INVALID"),
    special("RPT_PANEL_POWER_SIMULATION_FILES_READ", FOLDER::IO),
    plain("RPT_PANEL_PINOUT_FILE", FOLDER::IO, &C::collect_pinout_file_object),
    plain("RPT_PANEL_NONSOCKET_PIN_MAPPING", FOLDER::IO, &C::collect_nonsocket_pin_mapping),
    with_ok("RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED", FOLDER::SECTION, &C::collect_resource_usage_summary),
    plain("RPT_PANEL_REGION_CONSTRAINTS", FOLDER::SECTION, &C::collect_region_constraints),
    with_ok("RPT_PANEL_PLACEBOUND_REGION_SUMMARY_LGM_BASED", FOLDER::SECTION, &C::collect_placebound_region_summary),
    with_ok("RPT_PANEL_PARTIAL_RECONFIGURATION_SUMMARY_LGM_BASED", FOLDER::SECTION, &C::collect_pr_summary),
    with_ok("RPT_PANEL_PARTITION_SUMMARY_LGM_BASED", FOLDER::SECTION, &C::collect_partition_summary),
    plain("RPT_PANEL_INPUT_PINS", FOLDER::SECTION, &C::collect_input_pins),
    plain("RPT_PANEL_OUTPUT_PINS", FOLDER::SECTION, &C::collect_output_pins),
    plain("RPT_PANEL_BIDIR_PINS", FOLDER::SECTION, &C::collect_bidir_pins),
    plain("RPT_PANEL_IO_BANK_USAGE", FOLDER::SECTION, &C::collect_io_bank_usage),
    plain("RPT_PANEL_ALL_PACKAGE_PINS", FOLDER::SECTION, &C::collect_all_package_pins),
    plain("RPT_PANEL_MIGRATION_DEVICES", FOLDER::SECTION, &C::collect_migration_devices),
    plain("RPT_PANEL_PLL_SUMMARY", FOLDER::SECTION, &C::collect_pll_summary),
    plain("RPT_PANEL_PLL_USAGE", FOLDER::SECTION, &C::collect_pll_usage),
    plain("RPT_PANEL_DLL_SUMMARY", FOLDER::SECTION, &C::collect_dll_summary),
    plain("RPT_PANEL_DQS_SUMMARY", FOLDER::SECTION, &C::collect_dqs_summary),
    plain("RPT_PANEL_DQ_SUMMARY", FOLDER::SECTION, &C::collect_dq_summary),
    special("RPT_PANEL_LVDS_RECEIVER", FOLDER::SECTION),
    special("RPT_PANEL_DPA_LVDS_RECEIVER", FOLDER::SECTION),
    special("RPT_PANEL_LVDS_TRANSMITTER", FOLDER::SECTION),
    special("RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX", FOLDER::SECTION),
    special("RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_TX", FOLDER::SECTION),
    plain("RPT_PANEL_CLK_DELAY_CTRL", FOLDER::SECTION, &C::collect_clk_delay_ctrl),
    plain("RPT_PANEL_IO_STANDARDS", FOLDER::IO, &C::collect_io_standards),
    special("RPT_PANEL_TCO_LOAD", FOLDER::SECTION),
    special("RPT_PANEL_IO_ASSIGNMENT_WARNINGS", FOLDER::IO),
    plain("RPT_PANEL_IO_VCC", FOLDER::IO, &C::collect_io_vcc),
    plain("RPT_PANEL_IO_GND", FOLDER::IO, &C::collect_io_gnd),
    plain("RPT_PANEL_IO_VCC_GROUP", FOLDER::IO, &C::collect_io_vcc_groups),
    plain("RPT_PANEL_IO_GND_GROUP", FOLDER::IO, &C::collect_io_gnd_groups),
    plain("RPT_PANEL_DEDICATED_INPUTS_IO", FOLDER::IO, &C::collect_dedicated_inputs_io),
    plain("RPT_PANEL_IO_RULES_SUMMARY", FOLDER::RULES, &C::collect_io_rules_summary),
    plain("RPT_PANEL_IO_RULES", FOLDER::RULES, &C::collect_io_rules),
    plain("RPT_PANEL_IO_RULES_MATRIX", FOLDER::RULES, &C::collect_io_rules_matrix),
    plain("RPT_PANEL_LUMMEMPHY_SUMMARY", FOLDER::SECTION, &C::collect_lummemphy_summary),
    special("RPT_PANEL_DVL_XCB_RX", FOLDER::XCB),
    special("RPT_PANEL_DVL_XCB_TX", FOLDER::XCB),
    special("RPT_PANEL_VR3_XCVR", FOLDER::XCB),
    special("RPT_PANEL_DVL_TX_PLL", FOLDER::XCB),
    special("RPT_PANEL_PLL_AND_COUNTER_SUMMARY", FOLDER::SECTION),
    with_ok("RPT_PANEL_ENTITY_UTILIZATION_POST_FIT_LGM_BASED", FOLDER::SECTION, &C::collect_entity_utilization),
    special("RPT_PANEL_DELAY_CHAIN", FOLDER::SECTION),
    plain("RPT_PANEL_PLL_DELAY_CHAIN", FOLDER::SECTION, &C::collect_pll_delay_chain),
    special("RPT_PANEL_PAD_TO_CORE_FANOUT", FOLDER::SECTION),
    plain("RPT_PANEL_CONTROL_SIGNALS", FOLDER::SECTION, &C::collect_control_signals),
    special("RPT_PANEL_FITTER_DUPLICATION_SUMMARY", FOLDER::SECTION),
    special("RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS", FOLDER::SECTION),
    plain("RPT_PANEL_NON_GLOBAL_HIGH_FAN_OUT_SIGNALS", FOLDER::SECTION, &C::collect_non_global_high_fanout_signals),
    special("RPT_PANEL_PERIPHERY_TO_CORE_TRANSFER_OPTIMIZATION", FOLDER::SECTION),
    plain("RPT_PANEL_LOGICAL_MEMORIES", FOLDER::SECTION, &C::collect_logical_memories),
    plain("RPT_PANEL_PHYSICAL_MEMORIES", FOLDER::SECTION, &C::collect_physical_memories),
    special("RPT_PANEL_MEMORY_CONTENT", FOLDER::CONTENT),
    special("RPT_PANEL_INT_DSP_REGPACK_SUMMARY", FOLDER::SECTION),
    special("RPT_PANEL_INT_DSP_REGPACK_DETAILS", FOLDER::SECTION),
    plain("RPT_PANEL_DSP_BLOCK_SUMMARY", FOLDER::SECTION, &C::collect_dsp_block_summary),
    special("RPT_PANEL_DSP_BLOCK_DETAIL", FOLDER::SECTION),
    plain("RPT_PANEL_FP_DSP_BLOCK_DETAIL", FOLDER::SECTION, &C::collect_fp_dsp_block_detail),
    plain("RPT_PANEL_ROUTING_USAGE_SUMMARY", FOLDER::ROUTING, &C::collect_routing_usage_summary),
    special("RPT_PANEL_SEU_INPUTS", FOLDER::SECTION),
    special("RPT_PANEL_SEU_SUMMARY", FOLDER::SECTION),
    none(""),
    plain("RPT_PANEL_DEVICE_OPTIONS", FOLDER::IO, &C::collect_device_options),
    special("RPT_PANEL_OPERATING_SETTINGS_AND_CONDITIONS", FOLDER::IO),
    plain("RPT_PANEL_RECONFIG_SUMMARY", FOLDER::XCB, &C::collect_reconfig_summary),
    plain("RPT_PANEL_HSLP_SUMMARY", FOLDER::SECTION, &C::collect_hslp_summary),
    special("RPT_PANEL_PRESERVED_ASSIGNMENTS", FOLDER::NONE),
    special("RPT_PANEL_MESSAGES", FOLDER::SECTION),
    {"", FOLDER::NONE, SOURCE::PLAIN, &C::collect_dangling_pr_ports, nullptr},
    plain("RPT_PANEL_PR_POF_ID_SUMMARY", FOLDER::SECTION, &C::collect_pr_pof_id_summary),
};

// Accepts index 0, the invalid panel, so that its name can be looked up; the callers that collect
// or file a panel test for at least 1 themselves. Values below 0 or from RPT_PANEL_COUNT up give
// null instead of reading outside the table.
const PANEL *panel_info(RPT_COLLECTOR_PANEL_ENUM panel)
{
    return panel >= 0 && panel < RPT_PANEL_COUNT ? &s_panels[panel] : nullptr;
}

// Stamped as creator module on the objects filed here and on the fitter folders they go into.
constexpr const char *s_creator = "FIT";
// Device trait of devices with their own soft-error model; family trait of
// families that report operating settings and conditions.
constexpr int s_udm_seu_device_trait = 44;
constexpr int s_operating_conditions_family_trait = 132;
// Basic-info flag of devices with delay chains.
constexpr int s_delay_chain_flag = 13;
// The two names below are search keys: detach_from_results looks for objects of these names in the
// results folder, so they must match the text under which the tables were stored there.
constexpr const char *s_io_assignment_warnings = "I/O Assignment Warnings";
constexpr const char *s_global_signal_visualization = "Global Signal Visualization";

int64_t now_seconds() { return static_cast<int64_t>(std::time(nullptr)); }
} // namespace

// An out-of-range panel gives an empty string. Some table rows have an empty name too, so an empty
// result does not prove that the number was invalid.
std::string rpt_panel_enum_name(RPT_COLLECTOR_PANEL_ENUM panel)
{
    const PANEL *info = panel_info(panel);
    return info ? info->name : "";
}

// The footer is more than text for the reader. In BBIC mode add_panel_to_report_unless_empty_table
// compares it with the same constant to decide that a table of the control signals, fast signals
// or routing usage panel is kept although its rows are gone. With another footer, or for another
// panel, the emptied table is deleted there.
void rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(RDB_TABLE_OBJECT &table)
{
    table.clear_rows();
    table.set_to_output_ascii_footer(true);
    table.set_footer(RDB_BBIC_REPORT_NOT_SHOWN);
}

RPT_MANAGER::RPT_MANAGER(CMP_FACADE *facade, RDB_FOLDER_OBJECT *results_folder, CUT_RPT_REPORT_MODE mode)
    : m_facade(facade)
{
    RPT_ASSERT(m_facade != NULL);
    // Read once, so a later change of the switch does not affect this manager. It decides between
    // the two register-packing panels and the DSP block detail panel, which exclude each other.
    m_regpack_report = cfg_is_on("fsac_ff_enable_mac_regpack_report", true);
    m_creation_time = now_seconds();
    rpt_debug_printf(2, "RPT_MANAGER Created...");
    m_device_info = new RPT_DEVICE_INFO();
    RPT_ASSERT(m_device_info != 0);
    // The device info is filled before the collector is built, because the collector receives the
    // pointer to it in its constructor.
    m_device_info->fill(m_facade->get_internal_family(), m_facade->get_base_family_enum());
    m_collector = new RPT_COLLECTOR(m_facade, m_device_info, mode);
    // The results folder is borrowed: the destructor leaves it alone. It may be null for
    // detach_from_results, which then finds nothing.
    m_results_folder = results_folder;
}

RPT_MANAGER::~RPT_MANAGER()
{
    delete m_device_info;
    m_device_info = nullptr;
    delete m_collector;
    m_collector = nullptr;
    // The life time is the difference of two whole-second clock readings, so a manager that lived
    // for less than a second reports 0 or 1. The cast matches the 64-bit difference to the %d of
    // the format.
    rpt_debug_printf(2, "RPT_MANAGER Destroyed...(RPT lived for %d seconds)",
                     static_cast<int>(now_seconds() - m_creation_time));
}

// The manager keeps no copy of the mode; the collector holds the one given to the constructor, so
// this needs a live collector.
CUT_RPT_REPORT_MODE RPT_MANAGER::get_report_mode() const { return m_collector->get_report_mode(); }

// Takes a named object out of the results folder without deleting it, which leaves the caller as
// its owner. This is how tables that an earlier step left there are moved into the report. The
// result is null when there is no results folder or no object of that name, so asking again for a
// table that was already taken normally yields null.
RDB_OBJECT *RPT_MANAGER::detach_from_results(const char *name)
{
    if (m_results_folder == nullptr)
        return nullptr;
    RDB_OBJECT *object = m_results_folder->find_object(name);
    if (object != nullptr)
        rdb_remove_object_from_list_without_delete(m_results_folder, object);
    return object;
}

RDB_OBJECT *RPT_MANAGER::collect_power_files_read_panel()
{
    THR_DRL_HANDLE handle = thr_drl_load("energyview");
    if (handle == nullptr)
        RPT_INTERNAL_ERROR(thr_drl_get_error().c_str());
    using PANEL_FUNCTION = RDB_OBJECT *(*)();
    // The function is found by its name at run time, and the cast is unchecked: the library must
    // export exactly this name, with no arguments and an RDB_OBJECT pointer as result. A changed
    // signature on the other side would still compile here.
    auto function = reinterpret_cast<PANEL_FUNCTION>(thr_drl_find_function(handle, "pan_drl_get_files_read_panel"));
    if (function == nullptr)
    {
        // The error text is copied before the library is unloaded, since the unload is itself a
        // library call that may replace the last error.
        const std::string error = thr_drl_get_error();
        thr_drl_unload(handle);
        RPT_INTERNAL_ERROR(error.c_str());
    }
    RDB_OBJECT *object = function();
    thr_drl_unload(handle);
    return object;
}

// Makes one panel and files it. A null folder means the panel's own folder from the table. The ok
// flag goes to the WITH_OK collectors and the soft-error panels, and the transceiver and PLL
// counter panels are left out when it is false. A panel that does not apply leaves object null,
// which the filing step at the end ignores.
void RPT_MANAGER::collect_report_panel(RPT_COLLECTOR_PANEL_ENUM panel, bool ok, RDB_FOLDER_OBJECT *folder)
{
    // The name is kept in a variable because the profile bin is opened and closed with the same
    // text. The branches all leave through the end of the method; an early return added between
    // the two calls would leave the bin open.
    const std::string profile_name = "RPT_MANAGER::collect_report_panel " + rpt_panel_enum_name(panel);
    GEN_PROFILE_BINS::open_with_tag("RPT", profile_name.c_str(), 2147483647, nullptr);

    const bool show_memory_content = m_device_info->show_memory_content;
    const bool show_transceiver_panels = m_device_info->show_transceiver_panels;
    const bool show_pll_counter_summary = m_device_info->show_pll_counter_summary;
    // Turning the skip switch on drops all five LVDS panels, the two package-skew ones included,
    // without calling their collectors.
    const bool show_lvds = !cfg_is_on("skip_lvds_rpt_summary", false);

    // Panel 0 and numbers outside the table give a null info, so none of the three branches below
    // runs. A row with source NOTHING passes them by in the same way.
    const PANEL *info = panel >= 1 && panel < RPT_PANEL_COUNT ? panel_info(panel) : nullptr;
    RDB_OBJECT *object = nullptr;
    if (info != nullptr && info->source == SOURCE::PLAIN)
        object = (m_collector->*(info->plain))();
    else if (info != nullptr && info->source == SOURCE::WITH_OK)
        object = (m_collector->*(info->with_ok))(ok);
    else if (info != nullptr && info->source == SOURCE::SPECIAL)
    {
        // The cases here need something the table cannot express: a device or switch condition, a
        // search in the results folder, or more than one object for a panel. A new SPECIAL row
        // needs its own case, as the default branch silently produces nothing.
        switch (panel)
        {
        case RPT_PANEL_POWER_SIMULATION_FILES_READ:
            object = collect_power_files_read_panel();
            break;
        case RPT_PANEL_LVDS_RECEIVER:
            object = show_lvds ? m_collector->collect_lvds_receiver_table() : nullptr;
            break;
        case RPT_PANEL_DPA_LVDS_RECEIVER:
            object = show_lvds ? m_collector->collect_dpa_lvds_receiver_table() : nullptr;
            break;
        case RPT_PANEL_LVDS_TRANSMITTER:
            object = show_lvds ? m_collector->collect_lvds_transmitter_table() : nullptr;
            break;
        case RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX:
            object = show_lvds ? m_collector->collect_lvds_rx_package_skew_table() : nullptr;
            break;
        case RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_TX:
            object = show_lvds ? m_collector->collect_lvds_tx_package_skew_table() : nullptr;
            break;
        case RPT_PANEL_TCO_LOAD:
            // With advanced I/O analysis the board model replaces the lumped load.
            object = SIN_VALUE_UTILS::is_advanced_io_analysis_enabled(0, 0, 0, 0) ? nullptr
                                                                                   : m_collector->collect_tco_load();
            break;
        case RPT_PANEL_IO_ASSIGNMENT_WARNINGS:
            object = detach_from_results(s_io_assignment_warnings);
            break;
        case RPT_PANEL_DVL_XCB_RX:
            object = ok && show_transceiver_panels ? m_collector->collect_xcvr_rx_table() : nullptr;
            break;
        case RPT_PANEL_DVL_XCB_TX:
            object = ok && show_transceiver_panels ? m_collector->collect_xcvr_tx_table() : nullptr;
            break;
        case RPT_PANEL_VR3_XCVR:
            object = ok && show_transceiver_panels ? m_collector->collect_vr3_xcvr_table() : nullptr;
            break;
        case RPT_PANEL_DVL_TX_PLL:
            object = ok && show_transceiver_panels ? m_collector->collect_xcvr_tx_pll_table() : nullptr;
            break;
        case RPT_PANEL_PLL_AND_COUNTER_SUMMARY:
            object = ok && show_pll_counter_summary ? m_collector->collect_pll_and_counter_summary() : nullptr;
            break;
        case RPT_PANEL_DELAY_CHAIN:
            object = m_collector->device_has_basic_info_flag(s_delay_chain_flag) ? m_collector->collect_delay_chain()
                                                                                 : nullptr;
            break;
        case RPT_PANEL_PAD_TO_CORE_FANOUT:
            object = m_collector->device_has_basic_info_flag(s_delay_chain_flag)
                         ? m_collector->collect_pad_to_core_fanout()
                         : nullptr;
            break;
        case RPT_PANEL_FITTER_DUPLICATION_SUMMARY:
            object = detach_from_results(RDB_FITTER_DUPLICATION_TABLE_NAME);
            break;
        case RPT_PANEL_PERIPHERY_TO_CORE_TRANSFER_OPTIMIZATION:
            object = detach_from_results(RDB_P2C_OPTIMIZATION_TABLE_NAME);
            break;
        // This panel can file three objects: the summary collected from the detail table, the
        // visualization, and the detail table itself.
        case RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS:
        {
            RDB_OBJECT *detail = detach_from_results(RDB_GLOBAL_SIGNAL_DETAIL_TABLE_NAME);
            if (detail != nullptr)
            {
                // The detail table is reworked first, because the summary is then collected from
                // the same object. It is filed last, through the common call at the end: filing
                // passes ownership on and deletes a table with fewer than two rows, so doing it
                // earlier could destroy the table while the summary still needs it.
                m_collector->rework_global_signal_table(detail);
                add_panel_to_report_unless_empty_table(m_collector->collect_global_and_other_fast_signals(detail),
                                                       panel, folder);
            }
            else
                rpt_debug_printf(2, "RPT_MANAGER::collect_report_panel() unable to find early clock report in results folder");
            RDB_OBJECT *visualization = detach_from_results(s_global_signal_visualization);
            if (visualization != nullptr)
                add_panel_to_report_unless_empty_table(visualization, panel, folder);
            else
                rpt_debug_printf(2, "RPT_MANAGER::collect_report_panel() unable to find json dump in results folder");
            object = detail;
            break;
        }
        // The number of content objects varies, so each is filed inside the loop. The variable
        // object stays null, and the common call at the end then does nothing.
        case RPT_PANEL_MEMORY_CONTENT:
            if (show_memory_content)
            {
                m_collector->collect_memory_contents();
                for (RDB_OBJECT *content : m_collector->create_memory_content_objects())
                    add_panel_to_report_unless_empty_table(content, panel, folder);
            }
            break;
        case RPT_PANEL_INT_DSP_REGPACK_SUMMARY:
        case RPT_PANEL_INT_DSP_REGPACK_DETAILS:
            // With the register-packing report off, both panels stay empty and a table found in
            // the results folder is left where it is.
            if (m_regpack_report)
            {
                const bool summary = panel == RPT_PANEL_INT_DSP_REGPACK_SUMMARY;
                object = detach_from_results(summary ? RDB_TBLE_INT_DSP_REGPACK_SUMMARY
                                                     : RDB_TBLE_INT_DSP_REGPACK_DETAILS);
                if (object == nullptr)
                    rpt_debug_printf(2, "RPT_MANAGER::collect_report_panel() unable to find fixed point DSP register "
                                        "packing %s in results folder",
                                     summary ? "summary" : "details");
            }
            break;
        case RPT_PANEL_DSP_BLOCK_DETAIL:
            // The opposite condition to the two register-packing panels above: this detail table
            // is collected just when they are switched off.
            object = m_regpack_report ? nullptr : m_collector->collect_dsp_block_detail();
            break;
        case RPT_PANEL_SEU_INPUTS:
        case RPT_PANEL_SEU_SUMMARY:
        {
            const int part = m_facade->get_part();
            const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get().get_base_device_of(static_cast<DEV_PART_ENUM>(part));
            // The trait belongs to the base device, so the part is mapped to that first. Devices
            // with the trait are reported from the flat state of the design, the others through
            // the facade.
            if (DEV_PART_MANAGER::get().test_device_trait_of(device, s_udm_seu_device_trait))
            {
                KHD_DESIGN &design = KHD_ROOT::get().get_design("");
                KHD_STATE &flat = design.get_flat_state();
                // The inputs panel needs no more than the design's hdb. The summary also reads the
                // netlist and the routing, hence the two assertions before the routing is
                // dereferenced.
                if (panel == RPT_PANEL_SEU_INPUTS)
                    object = CUT_RPT_SEU_PANEL_UDM::create_panel_seu_input(flat.get_hdb(), part, ok);
                else
                {
                    const CDB_CHIP_DB_ENTRY *chip_db = flat.get_chip_db();
                    RPT_ASSERT(chip_db != nullptr);
                    const CDB_RE_ROUTING *routing = chip_db->get_routing();
                    RPT_ASSERT(routing != nullptr);
                    object = CUT_RPT_SEU_PANEL_UDM::create_panel(design.get_top_partition().get_netlist(), *routing,
                                                                 flat.get_hdb(), part, ok);
                }
            }
            else
                object = panel == RPT_PANEL_SEU_INPUTS ? CUT_RPT_SEU_PANEL::create_panel_seu_input(m_facade, ok)
                                                       : CUT_RPT_SEU_PANEL::create_panel(m_facade, ok);
            break;
        }
        case RPT_PANEL_OPERATING_SETTINGS_AND_CONDITIONS:
            if (DEV_FAMILY_MANAGER::get().test_trait_of(m_facade->get_internal_family(),
                                                        s_operating_conditions_family_trait))
                object = m_collector->collect_operating_settings_and_conditions();
            break;
        case RPT_PANEL_PRESERVED_ASSIGNMENTS:
            // The collector writes straight into the given folder, and object stays null. Without
            // a folder nothing is collected, as this panel has no home folder in the table.
            if (folder != nullptr)
                m_collector->collect_preserved_assignments(folder, s_creator);
            break;
        case RPT_PANEL_MESSAGES:
            object = m_collector->collect_messages(folder);
            break;
        default:
            break;
        }
    }
    // Common exit for all kinds of panel. Ownership of object passes on here, so it must not be
    // used after this call.
    add_panel_to_report_unless_empty_table(object, panel, folder);
    GEN_PROFILE_BINS::close(profile_name);
}

// Takes over the object: it ends up in a folder or is deleted, and the caller must not touch it
// afterwards unless it knows which. The row test applies to tables alone; objects of other types
// are filed whatever they contain.
void RPT_MANAGER::add_panel_to_report_unless_empty_table(RDB_OBJECT *object, RPT_COLLECTOR_PANEL_ENUM panel,
                                                         RDB_FOLDER_OBJECT *folder)
{
    if (object == nullptr)
        return;
    const CUT_RPT_REPORT_MODE mode = m_collector->get_report_mode();
    if (object->get_type() == RDB_OBJECT_TYPE_TABLE)
    {
        RDB_TABLE_OBJECT *table_object = dynamic_cast<RDB_TABLE_OBJECT *>(object);
        RPT_ASSERT(table_object != NULL);
        // Exception for tables that were emptied on purpose and carry the BBIC notice as footer.
        // All three conditions must hold: BBIC mode, one of the three panels, and that footer.
        // Otherwise the row test below would delete the table, and the notice with it.
        const bool keep = mode == CUT_RPT_REPORT_MODE::BBIC &&
                          (panel == RPT_PANEL_CONTROL_SIGNALS || panel == RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS ||
                           panel == RPT_PANEL_ROUTING_USAGE_SUMMARY) &&
                          table_object->get_footer() == RDB_BBIC_REPORT_NOT_SHOWN;
        // Two rows are the least a table needs: one with 0 or 1 rows is deleted, one with 2 is
        // filed.
        if (table_object->get_number_of_rows() < 2 && !keep)
        {
            delete table_object;
            return;
        }
    }
    object->set_creator_module(s_creator);
    // A folder given by the caller wins over the table. The lookup comes after the row test, so a
    // dropped table does not ask for a folder at all.
    RDB_FOLDER_OBJECT *target = folder != nullptr ? folder : get_folder_for_panel(panel, object);
    // Device options may be collected more than once. The older panel of the same name is taken
    // out first, so the newer one replaces it instead of standing beside it or being refused.
    if (panel == RPT_PANEL_DEVICE_OPTIONS && rdb_object_exists_in_folder(target, object))
    {
        rpt_debug_printf(2, "%s panel was almost added twice!", object->get_name().c_str());
        RDB_OBJECT *old_panel = target->find_object(object->get_name());
        RPT_ASSERT(old_panel != 0);
        target->remove_object_from_list(old_panel);
    }
    if (!target->add_object_to_list(object))
    {
        // A folder that refuses the object (it holds it already, or the
        // object is a folder that holds the target) must not leak it.
        if (object->get_parent() == nullptr)
            delete object;
    }
}

// The section is looked up under the results folder on the first call and remembered. Later calls
// return the stored pointer without a new search, so the section must stay alive as long as the
// manager is in use.
RDB_FOLDER_OBJECT *RPT_MANAGER::get_fitter_section()
{
    if (m_fitter_section == nullptr)
    {
        RDB_FOLDER_OBJECT *new_folder = rdb_get_folder_by_name(m_results_folder, RDB_RESOURCE_USAGE_SECTION_NAME, true);
        RPT_ASSERT(new_folder != NULL);
        new_folder->set_creator_module(s_creator);
        m_fitter_section = new_folder;
    }
    return m_fitter_section;
}

// Unlike the section itself, subfolders are not remembered: each call searches by name again and
// sets the creator again. The call to get_fitter_section makes sure that the parent is there
// first.
RDB_FOLDER_OBJECT *RPT_MANAGER::get_folder_in_fitter_section(const std::string &name)
{
    RDB_FOLDER_OBJECT *new_folder = rdb_get_folder_by_name(get_fitter_section(), name, true);
    RPT_ASSERT(new_folder != NULL);
    new_folder->set_creator_module(s_creator);
    return new_folder;
}

// Works directly under the results folder, beside the fitter section and not inside it, and lets
// the caller choose the creator module.
RDB_FOLDER_OBJECT *RPT_MANAGER::get_folder_in_results_section(const std::string &name, const std::string &creator)
{
    RDB_FOLDER_OBJECT *new_folder = rdb_get_folder_by_name(m_results_folder, name, true);
    RPT_ASSERT(new_folder != NULL);
    new_folder->set_creator_module(creator);
    return new_folder;
}

// Turns the table's folder kind into a real folder. For example, the input pins panel is SECTION
// and lands in the fitter section itself, while the I/O rules panel is RULES and goes to a folder
// directly under the results folder. The object parameter is unnamed because it plays no part in
// the choice.
RDB_FOLDER_OBJECT *RPT_MANAGER::get_folder_for_panel(RPT_COLLECTOR_PANEL_ENUM panel, RDB_OBJECT *)
{
    const PANEL *info = panel >= 1 && panel < RPT_PANEL_COUNT ? panel_info(panel) : nullptr;
    RDB_FOLDER_OBJECT *folder_object = nullptr;
    switch (info ? info->folder : FOLDER::NONE)
    {
    // Leads to the assertion below. A panel without a home folder that does produce an object must
    // therefore be collected with an explicit folder.
    case FOLDER::NONE:
        break;
    case FOLDER::IO:
        folder_object = get_folder_in_fitter_section(RDB_IO_STANDARDS_FOLDER_NAME);
        break;
    case FOLDER::SECTION:
        folder_object = get_fitter_section();
        break;
    case FOLDER::RULES:
        folder_object = get_folder_in_results_section(RDB_IO_RULES_FOLDER_NAME, s_creator);
        break;
    case FOLDER::XCB:
        folder_object = get_folder_in_fitter_section(RDB_XCB_REPORT_FOLDER_NAME);
        break;
    case FOLDER::CONTENT:
        folder_object = get_folder_in_fitter_section(RDB_MEMORY_CONTENT_FOLDER_NAME);
        break;
    case FOLDER::ROUTING:
        folder_object = get_folder_in_fitter_section(RDB_ROUTING_SECTIONS_FOLDER_NAME);
        break;
    }
    RPT_ASSERT(folder_object != NULL);
    return folder_object;
}

// Refreshes a resource usage summary that is already filed. The path is the word Fitter, a space
// and the summary's name, searched from the given folder. A null folder and a missing summary both
// give a null obj and end in the same assertion, so the summary has to be filed before this is
// called.
void RPT_MANAGER::update_resource_usage_tables(RDB_FOLDER_OBJECT *folder)
{
    const std::string path = std::string("Fitter") + " " + RDB_RESOURCE_USAGE_SUMMARY_NAME;
    RDB_OBJECT *obj = folder != nullptr ? folder->find_object_by_path(path) : nullptr;
    RPT_ASSERT(obj != nullptr);
    RPT_ASSERT(m_collector != nullptr);
    // Both updates work in place on the same object, which stays in its folder; nothing is filed
    // or deleted here.
    m_collector->update_usage_counts(obj);
    m_collector->update_usage_rows(obj);
}
