#pragma once
// The fitter's reports: their types, the set-up of every load (linking the
// fitter report into the revision's flow report and deleting what the coming
// run makes stale) and the folder helpers the clean-ups share.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "reportstore/rdb_links.h"

class CMP_FACADE;
class KHD_DATABASE_UTILS;
enum class CUT_RPT_REPORT_MODE : int;

// The revision's flow report (shared with every tool) and the fitter's own.
FIT2_API RDB_REPORT_TYPE fit2_flow_report_type();
FIT2_API RDB_REPORT_TYPE fit2_fitter_report_type();

// Prepares the reports for a run that loaded the input snapshot and reports
// the report snapshot; always true.
FIT2_API bool initialize_rdb(CMP_FACADE *facade, KHD_SNAPSHOT input_snapshot, KHD_SNAPSHOT report_snapshot,
                             bool pdp_mode);
// Under the held access: the flow report's main folder and the fitter
// report's main folder, linked again.
FIT2_API std::pair<RDB_FOLDER_OBJECT *, RDB_FOLDER_OBJECT *> fit2_open_fitter_report_link(
    RDB_CONCURRENT_ACCESS &access, CMP_FACADE *facade);

FIT2_API void clean_up_flow_folder(RDB_FOLDER_OBJECT *flow_main, KHD_SNAPSHOT snapshot);
FIT2_API void clean_up_sta_folder(RDB_FOLDER_OBJECT *flow_main, KHD_SNAPSHOT snapshot);
FIT2_API void fit2_clean_up_fitter_folder(RDB_FOLDER_OBJECT *fitter_main, KHD_SNAPSHOT snapshot);

// Deletes the folder's objects that match, keeping the others in order.
FIT2_API void fit2_remove_folder_objects_if(RDB_FOLDER_OBJECT *folder,
                                            const std::function<bool(const RDB_OBJECT &)> &predicate);
FIT2_API void fit2_remove_folder_objects_named(RDB_FOLDER_OBJECT *folder, const std::vector<std::string> &names);

// Puts the design's partition summary table into the fitter report's main
// folder in place of an earlier one.
FIT2_API void fit2_add_partition_summary_table(CMP_FACADE *facade, KHD_DATABASE_UTILS &utils);

// Whether the run is the user's rapid recompile with every partition able to
// skip the current fitter stage (its messages and optimisation panels are
// kept from the earlier run otherwise). Off until set by the flow.
FIT2_API void fit2_set_rapid_recompile_skips_stage(bool on);


// The flow summary's rows through the report utility (summary type,
// processing status, report mode).
FIT2_API void fit2_update_flow_summary(RDB_FOLDER_OBJECT *flow_main, int summary_type, int status, int mode);

// The fitter's design (the design root's design of empty name) has
// black-box-incremental partitions.
FIT2_API bool fit2_design_has_bbic_partitions();
FIT2_API const char *fit2_report_mode_name(CUT_RPT_REPORT_MODE mode);
// Renders the fitter report and stores it as the report model
// "fitter_report" of the block "<revision>_reports" at the fitter's output
// snapshot in the project database (replacing the earlier one). True when
// it is stored, and when there is nothing to store (no loaded fitter design
// or database expert, no output snapshot, no fitter report); false when the
// store failed, with its error posted: the database's write lock refused,
// or the state that could not be written and why.
FIT2_API bool fit2_store_report_model(CMP_FACADE *facade);
