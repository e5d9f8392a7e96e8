#pragma once
// The collector: every report panel is one of its member operations. It
// gathers once what the panels read (facade, chip entry, atom netlist,
// current device, families, part, atom counter, I/O utility, the per-family
// feature flags and the report mode) and keeps the state some panels share.
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "atomutils/atomutils_report.h"
#include "korvane_export.h"
#include "partcatalog/dev_device.h"
#include "reportstore/rdb_embedded.h"
#include "rpt_memory.h"
#include "rpt_table_utility.h"

class CMP_FACADE;
class CDB_CHIP_DB_ENTRY;
class CDB_DB_ENTRIES;
class CDB_RE_ROUTING;
class HDB_NAMESPACE;
class RUTIL_RAM_ESTIMATOR;
class RDB_MEMORY_OBJECT;
class HDB_INSTANCE_NAME;
struct RPT_LVDS_SKEW_EXTREMES;
class CUT_RPT_LOGIC_UTILIZATION;
class CUT_RPT_ALE_COUNT;
class CUT_RPT_ATOM_STATS;
class CUT_RPT_ATOM_LOCATIONS;
struct RPT_USAGE_WALK;

// Owns an I/O helper made by CUT_ATOM_IO::create_util.
struct RPT_IO_UTIL_DELETER
{
    void operator()(CUT_ATOM_IO *util) const { CUT_ATOM_IO::destroy_util(util); }
};
using RPT_IO_UTIL = std::unique_ptr<CUT_ATOM_IO, RPT_IO_UTIL_DELETER>;

// Per-family feature flags, filled by the manager from the user (U) and base
// (B) families.
struct RPT_API RPT_DEVICE_INFO
{
    bool show_memory_content = false;
    bool show_transceiver_panels = false;
    bool show_package_skew = false;
    bool pin_extra_column = false;
    bool hram_rows = false;
    bool show_pll_counter_summary = false;
    bool lvds_supported = false;
    bool dpa_lvds_supported = false;
    bool input_pin_partner_name = false;
    struct PINOUT_COLUMN_SWITCHES
    {
        bool vccpgm_low_voltage_legend = false;
        bool vccint_supply_legend = false;
        bool rref_legend = false;
        bool xcb_legend = false;
        bool xcb_gnd_usage = false;
        bool rref_usage = false;
    } pinout_column_switches;
    int transceiver_side_count = 0;
    bool is_6ble = false;

    // Sets every field from the two families (reads the INI switches of the
    // memory-content and package-skew flags).
    void fill(DEV_FAMILY_ENUM user_family, DEV_FAMILY_ENUM base_family);
};

// SEU panels of devices with their own soft-error model.
class RPT_API CUT_RPT_SEU_PANEL_UDM
{
public:
    // Whether both panels may be made: enabled, option 1171 on, the switch
    // "rpt_enable_udm_seu_fit_report_generation" on and a die type of the
    // model; a refusal for the last two posts warning 21635 once per process.
    static bool should_generate_report(const HDB_NAMESPACE &ns, int part, bool enabled);
    static RDB_OBJECT *create_panel_seu_input(HDB_NAMESPACE &ns, int part, bool ok);
    static RDB_OBJECT *create_panel(const CDB_ATOM_NETLIST &netlist, const CDB_RE_ROUTING &routing,
                                    const HDB_NAMESPACE &ns, int part, bool ok);
};

// Transceiver attribute categories: (lower-case element name, parameter
// name) to the category text (rpt_collector_dvl_xcb_tables.cpp).
using RPT_XCVR_ATTRIBUTE_CATEGORIES = std::map<std::pair<std::string, std::string>, std::string>;

class RPT_API RPT_COLLECTOR
{
public:
    RPT_COLLECTOR(CMP_FACADE *facade, RPT_DEVICE_INFO *device_info, CUT_RPT_REPORT_MODE mode);
    ~RPT_COLLECTOR();
    RPT_COLLECTOR(const RPT_COLLECTOR &) = delete;
    RPT_COLLECTOR &operator=(const RPT_COLLECTOR &) = delete;

    // The given mode while "rpt_bbic_report_mode" (read once per process) is
    // on, else DEFAULT.
    CUT_RPT_REPORT_MODE get_report_mode() const;
    bool device_has_basic_info_flag(int flag) const;
    void ensure_die_data_loaded();
    void unload_die_data();

    void fill_usage_record_with_count(RPT_USAGE_RECORD &record, const std::string &name, int used,
                                      DEV_ELEMENT_ENUM element, bool allow_over) const;
    void fill_usage_record(RPT_USAGE_RECORD &record, const std::string &name, DEV_ELEMENT_ENUM element) const;
    void fill_element_usage_record_with_count(RPT_USAGE_RECORD &record, int used, DEV_ELEMENT_ENUM element) const;
    void fill_element_usage_record(RPT_USAGE_RECORD &record, DEV_ELEMENT_ENUM element) const;
    void fill_element_channel_usage_record(RPT_USAGE_RECORD &record, DEV_ELEMENT_ENUM element, bool channels) const;
    // Adds the clock networks that the atom's outputs reach to the counters.
    void count_clock_usage(const DEV_DEVICE *device, const CDB_ATOM_NODE *atom, int &global, int &regional, int &fast,
                           int &kind8, int &periphery, bool without_locations) const;

    // Accessors the panels share.
    CMP_FACADE *get_facade() const { return m_facade; }
    CDB_CHIP_DB_ENTRY *get_chip_db_entry() const { return m_cdb_chip; }
    CDB_ATOM_NETLIST *get_atom_netlist() const { return m_atom_netlist; }
    DEV_DEVICE *get_device() const { return m_dev_device; }
    DEV_FAMILY_ENUM get_base_family() const { return m_base_device_family; }
    DEV_FAMILY_ENUM get_user_family() const { return m_user_device_family; }
    int get_part() const { return m_part; }
    const CUT_ATOM_COUNTER &get_atom_counter() const { return m_atom_counter; }
    CUT_ATOM_COUNTER &get_atom_counter() { return m_atom_counter; }
    bool has_no_routing() const { return m_no_routing; }
    CUT_ATOM_IO *get_io_utility() const { return m_io_utility; }
    bool use_new_pin_delays() const { return m_new_pin_delays; }
    const RPT_DEVICE_INFO *get_device_info() const { return m_device_info; }

    // ---- panels -------------------------------------------------------------
    RDB_EMBEDDED_OBJECT *collect_messages(RDB_FOLDER_OBJECT *folder);
    RDB_OBJECT *collect_dsp_block_summary();
    RDB_OBJECT *collect_dsp_block_detail();
    RDB_OBJECT *collect_fp_dsp_block_detail();
    RDB_OBJECT *collect_lummemphy_summary();
    void collect_preserved_assignments(RDB_FOLDER_OBJECT *folder, const std::string &creator);
    RDB_OBJECT *collect_dangling_pr_ports();
    RDB_OBJECT *collect_pr_pof_id_summary();

    // Panels whose builders are not part of this library yet: each answers
    // null (nothing is filed).
    RDB_OBJECT *collect_pinout_file_object();
    RDB_OBJECT *collect_nonsocket_pin_mapping();
    RDB_OBJECT *collect_resource_usage_summary(bool ok);
    RDB_OBJECT *collect_region_constraints();
    RDB_OBJECT *collect_placebound_region_summary(bool ok);
    RDB_OBJECT *collect_pr_summary(bool ok);
    RDB_OBJECT *collect_partition_summary(bool ok);
    RDB_OBJECT *collect_input_pins();
    RDB_OBJECT *collect_output_pins();
    RDB_OBJECT *collect_bidir_pins();
    RDB_OBJECT *collect_io_bank_usage();
    RDB_OBJECT *collect_all_package_pins();
    RDB_OBJECT *collect_migration_devices();
    RDB_OBJECT *collect_pll_summary();
    RDB_OBJECT *collect_pll_usage();
    RDB_OBJECT *collect_dll_summary();
    RDB_OBJECT *collect_dqs_summary();
    RDB_OBJECT *collect_dq_summary();
    RDB_OBJECT *collect_lvds_receiver_table();
    RDB_OBJECT *collect_dpa_lvds_receiver_table();
    RDB_OBJECT *collect_lvds_transmitter_table();
    RDB_OBJECT *collect_lvds_rx_package_skew_table();
    RDB_OBJECT *collect_lvds_tx_package_skew_table();
    RDB_OBJECT *collect_clk_delay_ctrl();
    RDB_OBJECT *collect_io_standards();
    RDB_OBJECT *collect_tco_load();
    RDB_OBJECT *collect_io_vcc();
    RDB_OBJECT *collect_io_gnd();
    RDB_OBJECT *collect_io_vcc_groups();
    RDB_OBJECT *collect_io_gnd_groups();
    RDB_OBJECT *collect_dedicated_inputs_io();
    RDB_OBJECT *collect_io_rules_summary();
    RDB_OBJECT *collect_io_rules();
    RDB_OBJECT *collect_io_rules_matrix();
    RDB_OBJECT *collect_xcvr_rx_table();
    RDB_OBJECT *collect_xcvr_tx_table();
    RDB_OBJECT *collect_vr3_xcvr_table();
    RDB_OBJECT *collect_xcvr_tx_pll_table();
    // The transceiver panels' parts (rpt_collector_dvl_xcb_tables.cpp).
    RPT_XCVR_ATTRIBUTE_CATEGORIES load_attribute_categories();
    void add_xcvr_block_rows(RDB_TABLE_OBJECT *table, const CDB_ATOM_NODE *atom, int cluster_type,
                             const RPT_XCVR_ATTRIBUTE_CATEGORIES &categories);
    void add_xcvr_atom_parameter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table,
                                      const RPT_XCVR_ATTRIBUTE_CATEGORIES &categories);
    RDB_OBJECT *collect_pll_and_counter_summary();
    RDB_OBJECT *collect_entity_utilization(bool ok);
    RDB_OBJECT *collect_delay_chain();
    RDB_OBJECT *collect_pll_delay_chain();
    RDB_OBJECT *collect_pad_to_core_fanout();
    RDB_OBJECT *collect_control_signals();
    void rework_global_signal_table(RDB_OBJECT *detail);
    RDB_OBJECT *collect_global_and_other_fast_signals(RDB_OBJECT *detail);
    RDB_OBJECT *collect_non_global_high_fanout_signals();
    RDB_OBJECT *collect_logical_memories();
    RDB_OBJECT *collect_physical_memories();
    // The memory-content panel (rpt_collector_memory_tables.cpp): the
    // initial content of every initialised RAM gathered per logical RAM into
    // m_memory_list, then one report memory object per logical RAM (the
    // caller owns them).
    void collect_memory_contents();
    std::vector<RDB_MEMORY_OBJECT *> create_memory_content_objects();
    RPT_LOGICAL_MEMORY *find_or_create_logical_memory(HDB_INSTANCE_NAME *logical_name, bool create);
    void copy_memory_content(RPT_LOGICAL_MEMORY *logical_memory, RDB_MEMORY_OBJECT *memory_object, uint32_t depth,
                             uint32_t width);
    RDB_OBJECT *collect_routing_usage_summary();
    // Partial-reconfiguration crosstalk statistics: a file of their own, no
    // table (rpt_collector_interconnect_tables.cpp).
    void rpt_collect_pr_xtalk_stats();
    RDB_OBJECT *collect_device_options();
    RDB_OBJECT *collect_operating_settings_and_conditions();
    RDB_OBJECT *collect_reconfig_summary();
    RDB_OBJECT *collect_hslp_summary();
    // Rewrite the register rows and the wire-LUT row of the resource usage
    // summary in place after the final placement.
    void update_usage_counts(RDB_OBJECT *resource_table);
    void update_usage_rows(RDB_OBJECT *resource_table);

    // ---- resource usage summary (rpt_collector_summary_sections.cpp,
    // rpt_collector_logic_utilization.cpp, rpt_collector_usage_counts.cpp)
    void add_hslp_rows(RDB_TABLE_OBJECT *table);
    // The logic utilization block; answers the I/O registers of the atom
    // statistics, -1 (nothing added) without a current device.
    int add_logic_utilization_section(RDB_TABLE_OBJECT *table);
    void add_lgm_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_LOGIC_UTILIZATION &utilization, int lgm_capacity);
    void add_packing_difficulty_row(RDB_TABLE_OBJECT *table, int difficulty);
    void make_total_lab_label(const CUT_RPT_ALE_COUNT &ale_count, std::string &label, int &count) const;
    void add_lab_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_ALE_COUNT &ale_count, const RPT_USAGE_RECORD &total_labs,
                      bool allow_over_use);
    void add_lut_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_ATOM_STATS &stats);
    void add_lutram_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_ATOM_STATS &stats);
    void add_register_rows(RDB_TABLE_OBJECT *table, const CUT_RPT_ALE_COUNT &ale_count, const CUT_RPT_ATOM_STATS &stats,
                           RPT_USAGE_RECORD &record, int register_capacity);
    void add_hps_rows(RDB_TABLE_OBJECT *table, const CUT_ATOM_COUNTER &counter);
    void add_interconnect_usage_rows(RDB_TABLE_OBJECT *table);
    void count_rx_clock_workaround_cdr_plls(RPT_USAGE_RECORD &record) const;
    // The transceiver rows of the summary.
    void add_transceiver_rows(RDB_TABLE_OBJECT *table);

    // ---- pin tables (rpt_collector_pin_tables.cpp, rpt_collector_pin_cells.cpp)
    // The output-enable source and group texts of an output or bidirectional
    // pin ("-" when there is none).
    void get_output_enable_source_and_group(const CDB_ATOM_NODE *pin, std::string &source, std::string &group) const;
    // The delay chains the device offers, as unsigned data ids in report order.
    void get_delay_chain_data_ids(std::vector<int> &ids) const;
    void add_delay_chain_header(std::vector<std::string> &header, DEV_FAMILY_ENUM family) const;
    void add_delay_chain_row(const CUT_ATOM_IO *cut_io, const CDB_ATOM_NODE *pin, std::vector<std::string> &row,
                             DEV_FAMILY_ENUM family) const;

    // ---- migration devices (rpt_collector_migration_table.cpp)
    std::set<std::string> get_targeted_migration_devices() const;
    bool is_migration_pin_id_reported() const;
    bool migration_targets_share_pin_frame() const;
    std::string get_migration_pin_id(const CDB_ATOM_NODE *atom) const;

    // ---- PLL panels (rpt_collector_pll_summary_tables.cpp)
    // The parameters of one output counter of a PLL; -1 where the counter's
    // kind has none.
    struct PLL_COUNTER_IDS
    {
        int out, duty, phase, odd, bypass, high, low, phmux, prst;
    };
    void add_iopll_rows_with_type(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table);
    void add_iopll_rows_with_enable(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table);
    void add_pll_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table);
    void add_pll_delay_chain_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table);
    void add_iopll_output_counter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table, const PLL_COUNTER_IDS &ids,
                                       int k);
    void add_pll_output_counter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table, const PLL_COUNTER_IDS &ids,
                                     int k);
    void add_cmu_fpll_output_counter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table,
                                          const PLL_COUNTER_IDS &ids, int k);
    void add_output_counter_delay_chain_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table,
                                             const PLL_COUNTER_IDS &ids, int k);

    // ---- DQS header (rpt_collector_dll.cpp): the DQS columns of the first
    // DQS atom of the netlist; false when there is none.
    bool find_dqs_header(const CDB_ATOM_NETLIST *atom_netlist, std::vector<std::string> &header) const;

    // ---- LVDS panels (rpt_collector_lvds_pll_tables.cpp)
    // Append the column names; false (with a debug line) when the device
    // does not show the panel.
    bool make_lvds_header(std::vector<std::string> &header) const;
    bool make_dpa_lvds_header(std::vector<std::string> &header) const;
    // Adds the channel's package-skew row to the table and answers it.
    RDB_TABLE_OBJECT *add_package_skew_row(const CDB_ATOM_NODE *channel, const CDB_ATOM_NODE *reference,
                                           RDB_TABLE_OBJECT *table, bool receiver, bool transmitter,
                                           RPT_LVDS_SKEW_EXTREMES &extremes);
    // Whether two valid pin trace delays of the current package differ.
    bool package_pin_delays_differ();

    // ---- clock delay controls (rpt_collector_clk_delay_ctrl_table.cpp)
    void make_clk_delay_ctrl_header(std::vector<std::string> &header) const;

private:
    // Where the logic atoms are taken to be: real placement, clustering or
    // an estimate, with the debug line of the choice. Answers the source.
    enum class PLACEMENT_SOURCE
    {
        PLACED,
        CLUSTERED,
        ESTIMATED,
    };
    PLACEMENT_SOURCE choose_placement_source(CUT_RPT_ATOM_LOCATIONS &locations) const;
    // The rows of the summary after its walk (rpt_collector_summary_sections.cpp).
    void add_summary_rows(RDB_TABLE_OBJECT *table, const RPT_USAGE_WALK &walk, const CUT_ATOM_COUNTER &counter);
    // The input table's termination texts by pin name, and its termination
    // cell (rpt_collector_pin_cells.cpp).
    void build_termination_map(std::unordered_map<std::string, std::string> &map, const CUT_ATOM_IO *cut_io) const;
    std::string input_termination_cell(const CDB_ATOM_NODE *pin, const std::unordered_map<std::string, std::string> &map,
                                       const CUT_ATOM_IO *cut_io) const;
    // One pin table (rpt_collector_pin_tables.cpp).
    RDB_OBJECT *collect_pin_table(int direction_bit);
    // A table of one row per pin: of a supply group's pins (the pad's group
    // item, VCC or GND currents) or, for a negative item, of the pins on
    // dedicated input pads (rpt_collector_io_standard.cpp).
    RDB_OBJECT *collect_pin_group_table(const char *table_name, int group_item, bool vcc);
    // The VCC or GND group usage table (rpt_collector_io_standard.cpp).
    RDB_OBJECT *collect_group_usage_table(bool vcc);
    // The LVDS channel table of one panel, and the passes of the package-skew
    // panels (rpt_collector_lvds_pll_tables.cpp).
    RDB_OBJECT *collect_lvds_channel_table(int panel);
    RDB_OBJECT *collect_package_skew_table(bool receiver);
    void add_iopll_skew_rows(RDB_TABLE_OBJECT *table, bool receiver);
    void add_legacy_pll_skew_rows(RDB_TABLE_OBJECT *table, bool receiver);
    void replace_uniform_skew_rows(RDB_TABLE_OBJECT *table);
    // The largest trace delay of each package, once per panel.
    std::map<const DEV_PKG_INFO *, int> m_lvds_max_trace_delays;

    CMP_FACADE *m_facade = nullptr;
    CDB_DB_ENTRIES *m_compile_entries = nullptr;
    CDB_CHIP_DB_ENTRY *m_cdb_chip = nullptr;
    CDB_ATOM_NETLIST *m_atom_netlist = nullptr;
    DEV_DEVICE *m_dev_device = nullptr;
    DEV_FAMILY_ENUM m_base_device_family = DEV_FAMILY_INVALID;
    DEV_FAMILY_ENUM m_user_device_family = DEV_FAMILY_INVALID;
    int m_part = 0;
    CUT_ATOM_COUNTER m_atom_counter;
    bool m_no_routing = false;
    bool m_routing_loaded_here = false;
    bool m_placement_loaded_here = false;
    CUT_ATOM_IO *m_io_utility = nullptr;
    bool m_new_pin_delays = true;
    CUT_RPT_REPORT_MODE m_report_mode = CUT_RPT_REPORT_MODE::DEFAULT;
    RUTIL_RAM_ESTIMATOR *m_ram_estimator = nullptr;
    RPT_DEVICE_INFO *m_device_info = nullptr;
    std::list<RPT_LOGICAL_MEMORY *> m_memory_list;
};

// ---- pin and global-signal queries -------------------------------------------
RPT_API int rpt_get_pin_io_standard(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_get_pin_io_standard_name(const CDB_ATOM_NODE *atom);
RPT_API std::string rpt_atom_drives_global_text(const RPT_COLLECTOR *collector, const CDB_ATOM_NODE *atom);
RPT_API bool rpt_atom_drives_global(const RPT_COLLECTOR *collector, const CDB_ATOM_NODE *atom);
RPT_API bool rpt_oterm_reaches_global(const RPT_COLLECTOR *collector, const CDB_ATOM_OTERM *oterm);
RPT_API bool rpt_oterm_fans_out_to_global(const RPT_COLLECTOR *collector, const CDB_ATOM_OTERM *oterm);

// Port types the global query asks for.
enum : int
{
    RPT_CLKBUF_INPUT_PORT_TYPE = 71,
    RPT_CLKBUF_OUTPUT_PORT_TYPE = 22,
};

// ---- clock regions of the current device --------------------------------------
RPT_API int rpt_get_clock_region_count(int kind);
RPT_API int rpt_get_fclk_region_at(int x, int y);
RPT_API int rpt_get_fclk_region_of_atom(const CDB_ATOM_NODE *atom);
RPT_API int rpt_get_lclk_region_of_atom(const CDB_ATOM_NODE *atom, const DEV_DEVICE *device);
RPT_API int rpt_get_pclk_region_of_atom(const CDB_ATOM_NODE *atom, const DEV_DEVICE *device);
RPT_API int rpt_count_clock_locations(int kind, DEV_ELEMENT_ENUM element);
RPT_API int rpt_get_fclk_capacity();
