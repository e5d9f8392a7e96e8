#pragma once
// Report services of the tool framework that tools and the fitter share: the
// report-table helpers, the flow report's skeleton, the common panels and the
// report files written into the project output directory.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "korvane_export.h"

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CMP_FACADE;
class FIO_PATH;
class HDB_NAMESPACE;
enum ACF_VARIABLE_TYPE_ENUM : int;
class KCU_FRAMEWORK;
class RDB_FOLDER_OBJECT;
class RDB_NEW_TABLE_OBJECT;
class RDB_OBJECT;
class RDB_REPORT;
class RDB_REPORT_GEN;
class RDB_SUMMARY_TABLE_OBJECT;
class RDB_TABLE_OBJECT;

using KCU_REPORT_DATA_ROW = std::vector<std::string>;

// ---- report-table helpers ---------------------------------------------------
KCU_API void kcu_add_data_row_to_report_table(const KCU_REPORT_DATA_ROW &row, RDB_TABLE_OBJECT *table);
KCU_API void kcu_add_elem_to_report_table_data_row(const std::string &text, KCU_REPORT_DATA_ROW &row);
KCU_API void kcu_add_elem_to_report_table_data_row(int value, KCU_REPORT_DATA_ROW &row);
KCU_API void kcu_add_elem_to_report_table_data_row(double value, KCU_REPORT_DATA_ROW &row, int precision);
KCU_API void kcu_add_name_value_row(const std::string &name, int value, RDB_TABLE_OBJECT *table);
// The tool report's current folder and the revision report's main folder.
KCU_API RDB_FOLDER_OBJECT *kcu_get_exe_folder(const KCU_FRAMEWORK *framework);
KCU_API RDB_FOLDER_OBJECT *kcu_get_flow_folder(const KCU_FRAMEWORK *framework);
// The first folder of that name, depth first from the folder itself.
KCU_API RDB_FOLDER_OBJECT *kcu_find_folder(RDB_FOLDER_OBJECT *folder, const std::string &name);
KCU_API RDB_FOLDER_OBJECT *kcu_get_folder(RDB_REPORT *report, const std::string &parent_name,
                                          const std::string &name);
KCU_API RDB_FOLDER_OBJECT *kcu_get_debug_folder(RDB_REPORT *report, const std::string &parent_name,
                                                const std::string &name);
KCU_API RDB_TABLE_OBJECT *kcu_get_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name,
                                               const KCU_REPORT_DATA_ROW &header);
KCU_API RDB_TABLE_OBJECT *kcu_get_debug_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name,
                                                     const KCU_REPORT_DATA_ROW &header);
KCU_API RDB_SUMMARY_TABLE_OBJECT *kcu_get_summary_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name);
KCU_API void kcu_check_and_remove_empty_table(RDB_OBJECT **object);
// A folder without a parent (a report's main folder) is kept even when empty.
KCU_API void kcu_check_and_remove_empty_folder(RDB_FOLDER_OBJECT **folder);
KCU_API void kcu_remove_folder_children_if(RDB_FOLDER_OBJECT *folder,
                                           const std::function<bool(const RDB_OBJECT *)> &predicate);
KCU_API bool kcu_is_empty_table(const RDB_OBJECT *object);

// ---- skeleton and report files ---------------------------------------------
KCU_API RDB_REPORT *kcu_create_report_skeleton(const CMP_FACADE *facade);
KCU_API void kcu_create_report_skeleton(RDB_REPORT &report, const CMP_FACADE *facade);
// The report writers answer false when a report file could not be written.
KCU_API bool kcu_output_report_to_file(KCU_FRAMEWORK *framework, const char *command_line, bool summary,
                                       bool skip_flow);
KCU_API bool kcu_output_report_to_file(RDB_FOLDER_OBJECT *app_folder, RDB_FOLDER_OBJECT *flow_folder,
                                       const KCU_FRAMEWORK *framework, const char *command_line, bool summary,
                                       bool skip_flow, bool skip_app);
KCU_API bool kcu_output_report_files(RDB_FOLDER_OBJECT *app_folder, RDB_FOLDER_OBJECT *flow_folder,
                                     const std::string &app_name, const std::string &short_app_name,
                                     const std::string &dbg_name, const std::string &revision,
                                     const char *command_line, bool summary, bool skip_flow, bool skip_app);
// The name of a file made from a revision: "<revision>.<extension>", the
// extension appended to the whole name ("rev.v2" and "rpt" give
// "rev.v2.rpt"). Empty, with error 20002 naming the characters posted, when
// the revision cannot name a file in its folder ("." or "..", a separator):
// nothing is to be written then.
KCU_API std::string kcu_revision_file_name(const std::string &revision, const std::string &extension);
// The path of a revision's report file "<revision>.<extension>" in the
// project's output folder, which is made when it does not exist yet; empty,
// as kcu_revision_file_name, when the revision names no file.
KCU_API std::string kcu_report_output_path(const std::string &revision, const std::string &extension);
// Writes the bytes whole through the replacing writer (a unique temporary
// file renamed into place). A file that cannot be written is left as it was,
// error 20036 names it with the reason, and the answer is false.
KCU_API bool kcu_write_output_file(const std::string &path, std::string_view bytes);
// The report written into its file as it is made, through the same replacing
// writer: a failure leaves the file as it was, posts error 20036 and answers
// false.
KCU_API bool kcu_write_report_file(const RDB_REPORT_GEN &gen, const std::string &path, bool with_toc);
// Posts error 20036 for a file that could not be written, naming it by its
// full path, with the reason (the writer's FIO_WRITE_FAILURE::reason).
KCU_API void kcu_post_write_failure(const std::string &path, const std::string &reason);
// Posts error 20037 with a refused or failed read's text, which names the
// file (FIO_INPUT_FILE::error_text).
KCU_API void kcu_post_read_failure(const std::string &error_text);
KCU_API void kcu_append_flow_log(RDB_FOLDER_OBJECT *flow_folder, const std::string &line);
KCU_API bool kcu_write_report_files_for_tcl(const KCU_FRAMEWORK *framework, RDB_REPORT *report);
// Forgets the remembered Tcl report when the report library frees it.
KCU_API void kcu_forget_tcl_report(const RDB_REPORT *report);

// ---- common panels ----------------------------------------------------------
// False when the parallel elapsed-time file could not be read or written
// (kcu_report_elapsed_time); the panels are added all the same.
KCU_API bool kcu_add_common_panels(RDB_FOLDER_OBJECT *flow_folder, RDB_FOLDER_OBJECT *app_folder,
                                   const KCU_FRAMEWORK *framework, const uint8_t *file_categories,
                                   const int *report_types, bool skip_settings);
KCU_API bool kcu_add_common_panels(const KCU_FRAMEWORK *framework, const uint8_t *file_categories,
                                   const int *report_types, bool skip_settings);
KCU_API RDB_TABLE_OBJECT *kcu_collect_ini_usage(const KCU_FRAMEWORK *framework);
KCU_API RDB_TABLE_OBJECT *kcu_collect_ini_statistics(const KCU_FRAMEWORK *framework);
KCU_API void kcu_add_ini_statistics_panel(RDB_FOLDER_OBJECT *app_folder, const KCU_FRAMEWORK *framework);
KCU_API RDB_SUMMARY_TABLE_OBJECT *kcu_add_common_summary(const KCU_FRAMEWORK *framework, bool success,
                                                         const char *status);
KCU_API RDB_SUMMARY_TABLE_OBJECT *kcu_add_common_summary_table(const KCU_FRAMEWORK *framework, bool success,
                                                               const char *status, const std::string &top_entity);
KCU_API void kcu_add_messages(RDB_FOLDER_OBJECT *flow_folder, RDB_FOLDER_OBJECT *app_folder,
                              const KCU_FRAMEWORK *framework, bool final_copy);
KCU_API void kcu_add_generated_file(CMP_FACADE *facade, const std::string &description, const std::string &file);
KCU_API void kcu_add_equations_panel(const KCU_FRAMEWORK *framework, const std::string &creator,
                                     const FIO_PATH &path);

// ---- elapsed time and operating system --------------------------------------
// In inter-process mode the parallel elapsed-time file
// "<revision>.parallel.txt" of the database folder is merged and rewritten;
// false, with the error naming it posted, when it could not be read (at most
// KCU_PARALLEL_FILE_LIMIT bytes, a regular file) or written, or when the
// revision names no file.
KCU_API bool kcu_report_elapsed_time(RDB_FOLDER_OBJECT *flow_folder, const KCU_FRAMEWORK *framework);
KCU_API bool kcu_report_elapsed_time(const KCU_FRAMEWORK *framework);
inline constexpr uint64_t KCU_PARALLEL_FILE_LIMIT = uint64_t{4} << 20;
KCU_API void kcu_report_operating_system(RDB_FOLDER_OBJECT *flow_folder, const KCU_FRAMEWORK *framework);
KCU_API void kcu_report_operating_system(const KCU_FRAMEWORK *framework);
KCU_API std::string kcu_get_fitter_stage_suffix();
KCU_API std::string kcu_get_fitter_stage_suffix(const std::string &command_line);
KCU_API int64_t kcu_parse_elapsed_time(const std::string &text);
KCU_API std::string kcu_format_elapsed_time(int64_t seconds);
// The parallel elapsed-time file's merge: the own block's entries are put in
// place, the other blocks' rows collected. Reads any text without failing.
struct KCU_PARALLEL_MERGE
{
    std::vector<std::string> output_lines;
    std::vector<std::vector<std::string>> other_rows;
    int64_t max_elapsed = 0;
    bool last = true;
};
KCU_API KCU_PARALLEL_MERGE kcu_merge_parallel_elapsed_text(const std::string &text, const std::string &app_name,
                                                            int64_t own_elapsed,
                                                            const std::vector<std::string> &own_cells);

// ---- settings panels (kcu_settings_panels.cpp) -------------------------------
// The file categories end with 24, the report types with 3.
KCU_API void kcu_add_settings_panels(RDB_FOLDER_OBJECT *app_folder, const KCU_FRAMEWORK *framework,
                                     const uint8_t *file_categories, const int *report_types);
KCU_API RDB_TABLE_OBJECT *kcu_create_compiler_settings_panel(const CMP_FACADE *facade, const std::string &name,
                                                             const uint8_t *file_categories,
                                                             const int *report_types);
KCU_API void kcu_create_non_default_global_settings_information(const CMP_FACADE *facade,
                                                                RDB_NEW_TABLE_OBJECT *table);
// Whether the variable's row may show: 473 to 476 only with a simulation tool.
KCU_API bool kcu_is_tool_setting_reportable(const CMP_FACADE *facade, ACF_VARIABLE_TYPE_ENUM variable);
KCU_API bool kcu_is_in_file_categories(const uint8_t *file_categories, ACF_VARIABLE_TYPE_ENUM variable);

// ---- INI switches stored in a settings assignment ---------------------------
// Applies the switches the variable's assignment on the name space lists.
KCU_API void kcu_process_ini_vars(const HDB_NAMESPACE *name_space, ACF_VARIABLE_TYPE_ENUM variable);

// ---- panel order -------------------------------------------------------------
// Orders the panels of a results folder and of every folder below it (each
// under its own name): summary and settings first, then the resource and
// synthesis results and the partition panels; equations, INI tables and
// messages last. Panels that do not exist are passed over.
KCU_API void kcu_reorder_report_panels(RDB_FOLDER_OBJECT *results_folder);

// ---- synthesis statistics ------------------------------------------------------
// Registers fed per driving terminal, in terminal order (atom id, then the
// terminal's index), so that the debug rows come out the same every run.
struct KCU_API KCU_OTERM_ORDER
{
    bool operator()(const CDB_ATOM_OTERM *a, const CDB_ATOM_OTERM *b) const;
};
using KCU_FANOUT_MAP = std::map<const CDB_ATOM_OTERM *, int, KCU_OTERM_ORDER>;

// The atom has a terminal of the port type that is connected and used as
// that type (an output one through partition boundaries).
KCU_API bool kcu_is_input_port_used(const CDB_ATOM_NODE *atom, int port_type);
KCU_API bool kcu_is_output_port_used(const CDB_ATOM_NODE *atom, int port_type);
KCU_API bool kcu_input_port_is_used(const CDB_ATOM_NODE *atom, int port_type);
KCU_API bool kcu_output_port_is_used(const CDB_ATOM_NODE *atom, int port_type);
// The tables of the facade's atom netlist in the folder (none without a
// netlist); the frame must have a facade. The WYSIWYG cell table; the
// register control-signal table (with its debug table when
// kcu_show_debug_synth_rpt_panels is on), then the inverted-register table,
// which lists as many registers as the synthesis option 569 allows and is
// left out when there is none to list.
KCU_API void kcu_add_wysiwyg_cells_panel(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder);
KCU_API void kcu_add_register_statistics_panel(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder);
KCU_API void kcu_add_inverted_registers_panel(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder);
KCU_API void kcu_add_debug_fanout_rows(const KCU_FANOUT_MAP &fanouts, const std::string &kind,
                                       RDB_TABLE_OBJECT *table);
// The same tables under the names the synthesis report calls them by.
KCU_API void kcu_add_syn_general_info_tables(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder);
KCU_API void kcu_add_syn_register_stats_tables(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder);

// ---- report folder preparation ----------------------------------------------
// False, with the error posted, when another run held the revision's report
// past the bound of the wait for its lock: the report is left as it was.
KCU_API bool kcu_prep_report_folder(KCU_FRAMEWORK *framework);
KCU_API bool kcu_incr_prep_report_folder(KCU_FRAMEWORK *framework);
