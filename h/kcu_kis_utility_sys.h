#pragma once
// The synthesis reports of the tool framework: the fixed panel order of a
// synthesis report folder, the panels that describe the design as synthesis
// read it (source files, default parameters, design units, entity instances,
// pins), the smaller shared panels (settings, INI tables, partition summary,
// messages, resource panels of a partition, imported partitions, preserved
// assignments) and the five printers a synthesis tool calls at the end of
// its steps.
#include <cstdint>
#include <string>

#include "korvane_export.h"

class CMP_FACADE;
class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class KCU_FRAMEWORK;
class KHD_PARTITION;
class RDB_FOLDER_OBJECT;
class RDB_REPORT;
class RDB_TABLE_OBJECT;
class RDB_TCL_TABLE_OBJECT;

// ---- panel order ------------------------------------------------------------
// Orders the folder and, first, every sub-folder in it (depth first, each
// under its own name), except the source-assignment and per-instance
// parameter folders, which are placed by their parent but not entered.
KCU_API void kcu_kis_reorder_report_panels(RDB_FOLDER_OBJECT *folder);

// ---- design-unit and source-file panels ---------------------------------------
KCU_API void kcu_kis_add_files_read_panels(KCU_FRAMEWORK *framework, bool is_top, bool skip_default_parameters);
// Never null. Each row's "Open Source File" command names the row's absolute
// file name as one literal Tcl word.
KCU_API RDB_TCL_TABLE_OBJECT *kcu_kis_create_files_read_table(CMP_FACADE *facade, const std::string &name);
// Null without the default-parameter section or a reportable assignment.
KCU_API RDB_TABLE_OBJECT *kcu_kis_create_default_parameter_table(CMP_FACADE *facade, const std::string &name);
// The type text of a source-file row (every text ends with a blank).
KCU_API std::string kcu_kis_source_file_type_text(int flags_word, uint16_t fio_type, int file_type,
                                                  const std::string &absolute_name);
KCU_API void kcu_kis_add_design_units_panel(KCU_FRAMEWORK *framework);
KCU_API void kcu_kis_create_entity_instances_panel(KCU_FRAMEWORK *framework);
KCU_API void kcu_kis_create_all_pins_panel(KCU_FRAMEWORK *framework);
// Pre-order rows: the instance, then its children of the kind (entity
// instances, or pins) sorted by unit name, each with its own sub-tree.
KCU_API void kcu_kis_add_entity_instance_rows(HDB_NAMESPACE *name_space, HDB_INSTANCE_NAME *instance,
                                              RDB_TABLE_OBJECT *table);
KCU_API void kcu_kis_add_pin_rows(HDB_NAMESPACE *name_space, HDB_INSTANCE_NAME *instance, RDB_TABLE_OBJECT *table);

// ---- settings, statistics and partition panels -------------------------------------
// The compiler-settings lists of the synthesis reports (each ends with its
// last value, as kcu_create_compiler_settings_panel reads them).
KCU_API extern const uint8_t kcu_compiler_settings_file_categories[4];
KCU_API extern const int kcu_compiler_settings_report_types[3];
KCU_API void kcu_kis_add_settings_panels(KCU_FRAMEWORK *framework, const uint8_t *file_categories,
                                         const int *report_types);
KCU_API void kcu_kis_add_ini_usage_panel(KCU_FRAMEWORK *framework);
KCU_API void kcu_kis_add_ini_stats_panel(KCU_FRAMEWORK *framework, const std::string &partition);
KCU_API RDB_TABLE_OBJECT *kcu_kis_create_ini_stats_table(KCU_FRAMEWORK *framework, const std::string &partition);
KCU_API void kcu_kis_add_partition_summary_panel(KCU_FRAMEWORK *framework);
KCU_API void kcu_kis_add_messages_panel(KCU_FRAMEWORK *framework, bool final_copy);
KCU_API void kcu_kis_append_command_line_to_flow_log(RDB_REPORT *report, const char *cmd_line);
KCU_API void kcu_kis_add_resource_usage_panels(KCU_FRAMEWORK *framework, const std::string &block_name);
KCU_API void kcu_kis_add_imported_partition_report(KCU_FRAMEWORK *framework, KHD_PARTITION *partition);
KCU_API void kcu_kis_add_preserved_assignmen_panel(KCU_FRAMEWORK *framework, HDB_NAMESPACE *name_space,
                                                   const std::string &block_name);

// ---- the five printers --------------------------------------------------------------
KCU_API void kcu_kis_print_analysis_and_elaboration_report(bool successful);
KCU_API void kcu_kis_print_quick_elaboration_report(bool successful);
KCU_API void kcu_kis_print_korvane_syn_report(bool successful);
KCU_API void kcu_kis_print_korvane_precompiled_partition_syn_report(bool successful);
// The last printer also writes the report files (and merges a parallel
// run's elapsed times): false, the error posted, when a file could not be
// read or written.
KCU_API bool kcu_kis_print_korvane_syn_final_report(bool successful);
