#pragma once
// The report manager: the fitter environment's entry into the report
// library. Each requested panel is built by the collector (or detached from
// the results folder), dropped when it is an empty table, marked as made by
// the fitter and filed into its folder.
#include <cstdint>
#include <string>

#include "atomutils/atomutils_report.h"
#include "korvane_export.h"
#include "reportstore/rdb_table.h"

class CMP_FACADE;
class RPT_COLLECTOR;
struct RPT_DEVICE_INFO;

enum RPT_COLLECTOR_PANEL_ENUM : int
{
    RPT_PANEL_INVALID = 0,
    RPT_PANEL_POWER_SIMULATION_FILES_READ,
    RPT_PANEL_PINOUT_FILE,
    RPT_PANEL_NONSOCKET_PIN_MAPPING,
    RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED,
    RPT_PANEL_REGION_CONSTRAINTS,
    RPT_PANEL_PLACEBOUND_REGION_SUMMARY_LGM_BASED,
    RPT_PANEL_PARTIAL_RECONFIGURATION_SUMMARY_LGM_BASED,
    RPT_PANEL_PARTITION_SUMMARY_LGM_BASED,
    RPT_PANEL_INPUT_PINS,
    RPT_PANEL_OUTPUT_PINS, // 10
    RPT_PANEL_BIDIR_PINS,
    RPT_PANEL_IO_BANK_USAGE,
    RPT_PANEL_ALL_PACKAGE_PINS,
    RPT_PANEL_MIGRATION_DEVICES,
    RPT_PANEL_PLL_SUMMARY,
    RPT_PANEL_PLL_USAGE,
    RPT_PANEL_DLL_SUMMARY,
    RPT_PANEL_DQS_SUMMARY,
    RPT_PANEL_DQ_SUMMARY,
    RPT_PANEL_LVDS_RECEIVER, // 20
    RPT_PANEL_DPA_LVDS_RECEIVER,
    RPT_PANEL_LVDS_TRANSMITTER,
    RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX,
    RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_TX,
    RPT_PANEL_CLK_DELAY_CTRL,
    RPT_PANEL_IO_STANDARDS,
    RPT_PANEL_TCO_LOAD,
    RPT_PANEL_IO_ASSIGNMENT_WARNINGS,
    RPT_PANEL_IO_VCC,
    RPT_PANEL_IO_GND, // 30
    RPT_PANEL_IO_VCC_GROUP,
    RPT_PANEL_IO_GND_GROUP,
    RPT_PANEL_DEDICATED_INPUTS_IO,
    RPT_PANEL_IO_RULES_SUMMARY,
    RPT_PANEL_IO_RULES,
    RPT_PANEL_IO_RULES_MATRIX,
    RPT_PANEL_LUMMEMPHY_SUMMARY,
    RPT_PANEL_DVL_XCB_RX,
    RPT_PANEL_DVL_XCB_TX,
    RPT_PANEL_VR3_XCVR, // 40
    RPT_PANEL_DVL_TX_PLL,
    RPT_PANEL_PLL_AND_COUNTER_SUMMARY,
    RPT_PANEL_ENTITY_UTILIZATION_POST_FIT_LGM_BASED,
    RPT_PANEL_DELAY_CHAIN,
    RPT_PANEL_PLL_DELAY_CHAIN,
    RPT_PANEL_PAD_TO_CORE_FANOUT,
    RPT_PANEL_CONTROL_SIGNALS,
    RPT_PANEL_FITTER_DUPLICATION_SUMMARY,
    RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS,
    RPT_PANEL_NON_GLOBAL_HIGH_FAN_OUT_SIGNALS, // 50
    RPT_PANEL_PERIPHERY_TO_CORE_TRANSFER_OPTIMIZATION,
    RPT_PANEL_LOGICAL_MEMORIES,
    RPT_PANEL_PHYSICAL_MEMORIES,
    RPT_PANEL_MEMORY_CONTENT,
    RPT_PANEL_INT_DSP_REGPACK_SUMMARY,
    RPT_PANEL_INT_DSP_REGPACK_DETAILS,
    RPT_PANEL_DSP_BLOCK_SUMMARY,
    RPT_PANEL_DSP_BLOCK_DETAIL,
    RPT_PANEL_FP_DSP_BLOCK_DETAIL,
    RPT_PANEL_ROUTING_USAGE_SUMMARY, // 60
    RPT_PANEL_SEU_INPUTS,
    RPT_PANEL_SEU_SUMMARY,
    RPT_PANEL_RESERVED,
    RPT_PANEL_DEVICE_OPTIONS,
    RPT_PANEL_OPERATING_SETTINGS_AND_CONDITIONS,
    RPT_PANEL_RECONFIG_SUMMARY,
    RPT_PANEL_HSLP_SUMMARY,
    RPT_PANEL_PRESERVED_ASSIGNMENTS,
    RPT_PANEL_MESSAGES,
    RPT_PANEL_DANGLING_PR_PORTS, // 70
    RPT_PANEL_PR_POF_ID_SUMMARY,
    RPT_PANEL_COUNT, // 72 values
};

// The panel's name; "" for the reserved and dangling-port values and for
// values outside the enumeration.
RPT_API std::string rpt_panel_enum_name(RPT_COLLECTOR_PANEL_ENUM panel);

// Empties the table (header too) and foots it, in text reports as well, with
// the note that the block-based report mode does not show it.
RPT_API void rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(RDB_TABLE_OBJECT &table);

class RPT_API RPT_MANAGER
{
public:
    RPT_MANAGER(CMP_FACADE *facade, RDB_FOLDER_OBJECT *results_folder, CUT_RPT_REPORT_MODE mode);
    ~RPT_MANAGER();
    RPT_MANAGER(const RPT_MANAGER &) = delete;
    RPT_MANAGER &operator=(const RPT_MANAGER &) = delete;

    // Builds the panel and files it into folder, or the panel's own folder
    // when folder is null.
    void collect_report_panel(RPT_COLLECTOR_PANEL_ENUM panel, bool ok, RDB_FOLDER_OBJECT *folder);
    CUT_RPT_REPORT_MODE get_report_mode() const;
    void update_resource_usage_tables(RDB_FOLDER_OBJECT *folder);

    // Exported for the fitter's own tests of filing.
    void add_panel_to_report_unless_empty_table(RDB_OBJECT *object, RPT_COLLECTOR_PANEL_ENUM panel,
                                                RDB_FOLDER_OBJECT *folder);
    RDB_FOLDER_OBJECT *get_folder_for_panel(RPT_COLLECTOR_PANEL_ENUM panel, RDB_OBJECT *object);
    RDB_FOLDER_OBJECT *get_folder_in_fitter_section(const std::string &name);
    RDB_FOLDER_OBJECT *get_folder_in_results_section(const std::string &name, const std::string &creator);

private:
    RDB_OBJECT *detach_from_results(const char *name);
    RDB_OBJECT *collect_power_files_read_panel();
    RDB_FOLDER_OBJECT *get_fitter_section();

    RPT_DEVICE_INFO *m_device_info = nullptr;
    RPT_COLLECTOR *m_collector = nullptr;
    CMP_FACADE *m_facade = nullptr;
    int64_t m_creation_time = 0;
    RDB_FOLDER_OBJECT *m_results_folder = nullptr;
    RDB_FOLDER_OBJECT *m_fitter_section = nullptr;
    bool m_regpack_report = false;
};
