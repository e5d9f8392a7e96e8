#pragma once
// The per-stage reports of the fitter: each stage's panels in a stage folder
// of the fitter report and its own text report file.
#include <functional>
#include <memory>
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
    virtual void update_resource_usage_tables(RDB_FOLDER_OBJECT *folder) = 0;
};

// The report manager as a panel sink.
class FIT2_MANAGER_SINK final : public FIT2_PANEL_SINK
{
public:
    explicit FIT2_MANAGER_SINK(RPT_MANAGER &manager) : m_manager(manager) {}
    void collect(RPT_COLLECTOR_PANEL_ENUM panel, bool ok, RDB_FOLDER_OBJECT *folder) override
    {
        m_manager.collect_report_panel(panel, ok, folder);
    }
    CUT_RPT_REPORT_MODE get_report_mode() const override { return m_manager.get_report_mode(); }
    void update_resource_usage_tables(RDB_FOLDER_OBJECT *folder) override
    {
        m_manager.update_resource_usage_tables(folder);
    }

private:
    RPT_MANAGER &m_manager;
};

// "early_place" -> "Early Place".
FIT2_API std::string fit2_stage_display_name(const std::string &stage_name);
// Collects the stage's panels into its stage folder under the locked flow
// report and stores the fitter report; false without a stored flow report,
// or when a report file or the report model could not be stored.
FIT2_API bool fit2_write_stage_report(CMP_FACADE *facade, FIT2_ENV::STAGE stage);
FIT2_API bool write_per_stage_fit_report(RDB_FOLDER_OBJECT *fitter_main, FIT2_ENV::STAGE stage, CMP_FACADE *facade,
                                         FIT2_PANEL_SINK &sink, const RDB_OBJECT *legal);
// Empties and annotates the folder's own tables that the block-based report
// mode does not show.
FIT2_API void fit2_clear_bbic_unsupported_tables(RDB_FOLDER_OBJECT *folder);
FIT2_API const std::vector<std::string> &fit2_bbic_unsupported_tables();
FIT2_API void fit2_collect_dangling_pr_ports(CMP_FACADE *facade);

// ------------------------------------------------------------ final report
// The final report of a run: false without a stored flow report, or when a
// report file or the report model could not be stored.
FIT2_API bool fit2_write_fitter_report(CMP_FACADE *facade, KHD_SNAPSHOT output_snapshot, bool minimal);
// The panels, summaries and files of the final report; each step's managers
// come from make_sink (the report manager in a run).
using FIT2_SINK_FACTORY = std::function<std::unique_ptr<FIT2_PANEL_SINK>(RDB_FOLDER_OBJECT *, CUT_RPT_REPORT_MODE)>;
FIT2_API void create_fitter_reports(RDB_REPORT *flow_report, CMP_FACADE *facade, KHD_SNAPSHOT output_snapshot,
                                    bool minimal, const FIT2_SINK_FACTORY &make_sink = {});
FIT2_API bool write_fitter_reports(RDB_FOLDER_OBJECT *fitter_main, RDB_FOLDER_OBJECT *flow_main,
                                   const char *command_line);
FIT2_API bool fit2_write_eco_change_report(const std::string &revision);
// The resource tables the final report rebuilds, in order.
struct FIT2_REBUILT_TABLE
{
    RPT_COLLECTOR_PANEL_ENUM panel;
    const char *table;
};
FIT2_API const std::vector<FIT2_REBUILT_TABLE> &fit2_resource_rebuild_list();
// Whether the flow is a rapid-recompile ECO flow (off until set by the flow).
FIT2_API void fit2_set_recompile_eco_flow(bool on);
