#pragma once
// The per-stage reports of the fitter: each stage's panels in a stage folder
// of the fitter report and its own text report file.
#include <string>
#include <vector>

#include "fit2_env.h"
#include "fit2_reports.h"
#include "rpt_manager.h"

// Where a stage report's panels are collected; the report manager in a run.
class FIT2_API FIT2_PANEL_SINK
{
public:
    virtual ~FIT2_PANEL_SINK() = default;
    virtual void collect(RPT_COLLECTOR_PANEL_ENUM panel, bool ok, RDB_FOLDER_OBJECT *folder) = 0;
    virtual CUT_RPT_REPORT_MODE get_report_mode() const = 0;
};

// "early_place" -> "Early Place".
FIT2_API std::string fit2_stage_display_name(const std::string &stage_name);
// Collects the stage's panels into its stage folder under the locked flow
// report and stores the fitter report; false without a stored flow report.
FIT2_API bool fit2_write_stage_report(CMP_FACADE *facade, FIT2_ENV::STAGE stage);
FIT2_API bool write_per_stage_fit_report(RDB_FOLDER_OBJECT *fitter_main, FIT2_ENV::STAGE stage, CMP_FACADE *facade,
                                         FIT2_PANEL_SINK &sink, const RDB_OBJECT *legal);
// Empties and annotates the folder's own tables that the block-based report
// mode does not show.
FIT2_API void fit2_clear_bbic_unsupported_tables(RDB_FOLDER_OBJECT *folder);
FIT2_API const std::vector<std::string> &fit2_bbic_unsupported_tables();
FIT2_API void fit2_collect_dangling_pr_ports(CMP_FACADE *facade);
