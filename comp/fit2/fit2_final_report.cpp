// The final fitter report: resource panels rebuilt or refreshed, preserved
// assignments, the common panels of every tool report and the report files,
// all under the revision's locked flow report.
#include <cinttypes>
#include <cstdio>

#include "atomutils/cut_equation_files.h"
#include "atomutils/cut_rpt_atom_locations.h"
#include "cmp_facade.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "fit2_stage_reports.h"
#include "kcu_framework.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_sys.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_report_gen.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
using fit2::k_module;
constexpr uint64_t k_max_switch_reads = 2000000;

using SNAP = KHD_SNAPSHOT_BASE;

// Stays as last set for the rest of the process; fit2_write_fitter_report reads it only for a
// finalized snapshot.
bool s_recompile_eco_flow = false;

// Settings-file categories and report types of the common panels.
const uint8_t k_common_file_categories[] = {0, 3, 5, 2, 1, 13, 15, 24};
const int k_common_report_types[] = {0, 3};

const char *mode_name(CUT_RPT_REPORT_MODE mode)
{
    return mode == CUT_RPT_REPORT_MODE::BBIC ? "CUT_RPT_REPORT_MODE::BBIC" : "CUT_RPT_REPORT_MODE::DEFAULT";
}

// Never hands a missing report on quietly: null is an internal error here, so the callers use the
// result without a test of their own.
RDB_REPORT *fitter_report(const std::string &rev)
{
    RDB_ERRC errc = RDB_NO_ERRC;
    RDB_REPORT *report = RDB_REPORT::get_rpt(rev, fit2_fitter_report_type(), &errc);
    if (report == nullptr)
        MSG_INTERNAL_ERROR::report("fit_report", k_module, __FILE__, __LINE__);
    return report;
}

// Whether a folder holds nothing worth keeping.
bool is_empty_folder(const RDB_FOLDER_OBJECT *folder)
{
    return folder->get_objects().empty();
}
} // namespace

// Takes effect only if called before fit2_write_fitter_report, which decides by it whether the ECO
// change report is written.
void fit2_set_recompile_eco_flow(bool on)
{
    s_recompile_eco_flow = on;
}

// Drives both the removal and the rebuilding of tables in create_fitter_reports. The table text
// must equal the name the object has in the folder, or the lookup misses the old table and it
// stays beside the rebuilt one. The list is built on the first call and the reference stays valid
// afterwards.
const std::vector<FIT2_REBUILT_TABLE> &fit2_resource_rebuild_list()
{
    static const std::vector<FIT2_REBUILT_TABLE> list = {
        {RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED, "Fitter Resource Usage Summary"},
        {RPT_PANEL_ENTITY_UTILIZATION_POST_FIT_LGM_BASED, "Fitter Resource Utilization by Entity"},
        {RPT_PANEL_REGION_CONSTRAINTS, "Placebound Region Constraints"},
        {RPT_PANEL_PLACEBOUND_REGION_SUMMARY_LGM_BASED, "Placebound Region Usage Summary"},
        {RPT_PANEL_PARTIAL_RECONFIGURATION_SUMMARY_LGM_BASED, "Partial Reconfiguration and Periphery Reuse Statistics"},
    };
    return list;
}

// Fills the fitter report in memory from a flow report that the caller has already locked and
// loaded; writing it out is left to the caller. A caller's sink factory replaces the real report
// managers, and an empty one selects them.
void create_fitter_reports(RDB_REPORT *flow_report, CMP_FACADE *facade, KHD_SNAPSHOT snapshot, bool minimal,
                           const FIT2_SINK_FACTORY &make_sink_in)
{
    FIT2_SINK_FACTORY make_sink = make_sink_in;
    // Keeps the managers alive until the function returns, since each sink is built on a reference
    // to one. Holding them by pointer means that growth of the vector does not move a manager a
    // sink already refers to.
    std::vector<std::unique_ptr<RPT_MANAGER>> managers;
    if (!make_sink)
    {
        make_sink = [facade, &managers](RDB_FOLDER_OBJECT *folder, CUT_RPT_REPORT_MODE mode) {
            managers.push_back(std::make_unique<RPT_MANAGER>(facade, folder, mode));
            return std::unique_ptr<FIT2_PANEL_SINK>(new FIT2_MANAGER_SINK(*managers.back()));
        };
    }
    // Needs an existing environment, because get with a null interpreter treats a lacking one as
    // an internal error. The flag goes to every collect call and into the flow summary.
    const bool ok = FIT2_ENV::get(nullptr)->get_ok();
    RDB_FOLDER_OBJECT *main = fitter_report(facade->get_revision_name())->get_main_folder();
    RDB_FOLDER_OBJECT *flow_main = flow_report->get_main_folder();
    const bool bbic = fit2_design_has_bbic_partitions();
    CUT_RPT_REPORT_MODE mode = bbic && snapshot != KHD_SNAPSHOT(SNAP::FINALIZED) ? CUT_RPT_REPORT_MODE::BBIC
                                                                                : CUT_RPT_REPORT_MODE::DEFAULT;
    fit2_debug_printf(2, "Report mode is %s", mode_name(mode));
    if (bbic)
    {
        fit2_debug_printf(2, "The individual stage report generated here use stale singleton result generated in "
                             "BBIC and has to be in BBIC mode");
        mode = CUT_RPT_REPORT_MODE::BBIC;
    }
    const bool fastforward = snapshot == KHD_SNAPSHOT(SNAP::FASTFORWARD);

    if (minimal)
    {
        // Both switches must be on. The first defaults to off, so without any setting a minimal
        // report gets no resource folder and goes straight to the common panels.
        if (cfg_is_on("fit2_minimal_fitter_reports", false) && cfg_is_on("fit2_rpt_placer_usage", true))
        {
            auto *folder = new RDB_FOLDER_OBJECT("Place Stage");
            rdb_set_folder_flag(folder, 1);
            make_sink(main, mode)->collect(RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED, ok, folder);
            main->add_object_to_list(folder);
        }
    }
    else
    {
        // A fast-forward snapshot skips the resource tables here and the flow summary further
        // down, but still gets the preserved assignments and the common panels.
        if (!fastforward)
        {
            // Either folder name may hold the tables, with "Resource Section" preferred. If
            // neither is there, nothing is rebuilt or updated.
            RDB_OBJECT *found = main->find_object("Resource Section");
            if (found == nullptr)
                found = main->find_object("Place Stage");
            if (found != nullptr)
            {
                // The lookup returns a general object, so the type is checked before the
                // static_cast to a folder.
                if (found->get_type() != RDB_OBJECT_TYPE_FOLDER)
                    MSG_INTERNAL_ERROR::report("resource_section_folder", k_module, __FILE__, __LINE__);
                auto *folder = static_cast<RDB_FOLDER_OBJECT *>(found);
                auto sink = make_sink(main, mode);
                // Stored locations from clustering mean a full rebuild, whatever the snapshot.
                // Without them the existing tables are only updated, and only from PLACED onwards;
                // an earlier snapshot leaves them alone.
                if (CUT_RPT_ATOM_LOCATIONS::did_clustering_store_block_locations())
                {
                    // All old tables are taken out before the first new one is collected; a table
                    // that is not in the folder is simply passed over.
                    for (const FIT2_REBUILT_TABLE &row : fit2_resource_rebuild_list())
                    {
                        if (RDB_OBJECT *old = folder->find_object(row.table))
                            folder->remove_object_from_list(old);
                    }
                    fit2_debug_printf(2, "Rebuilding resource usage tables");
                    for (const FIT2_REBUILT_TABLE &row : fit2_resource_rebuild_list())
                        sink->collect(row.panel, ok, folder);
                }
                else if (snapshot >= KHD_SNAPSHOT(SNAP::PLACED))
                {
                    // Relies on the snapshot order, with ROUTED after PLACED: a PLACED snapshot
                    // goes directly to the update, while ROUTED and later ones first mark the
                    // block locations as stored.
                    if (snapshot >= KHD_SNAPSHOT(SNAP::ROUTED))
                    {
                        fit2_debug_printf(2,
                                          "Post-placed snapshot already have block locations for resource usage table");
                        CUT_RPT_ATOM_LOCATIONS::set_placer_stored_block_locations();
                    }
                    // The stage report files the usage table only when its
                    // panel had rows; without it there is nothing to update.
                    const std::string usage = std::string("Fitter ") + RDB_RESOURCE_USAGE_SUMMARY_NAME;
                    if (folder->find_object_by_path(usage) == nullptr)
                        fit2_debug_printf(2, "No resource usage table to update");
                    else
                    {
                        fit2_debug_printf(2, "Updating resource usage tables");
                        sink->update_resource_usage_tables(folder);
                    }
                }
            }
        }
        RDB_FOLDER_OBJECT *preserved = rdb_get_folder_by_name(main, RDB_PRESERVED_ASSIGNMENTS_TABLE_NAME, true);
        if (preserved == nullptr)
            MSG_INTERNAL_ERROR::report("preserved_asgn_folder", k_module, __FILE__, __LINE__);
        // The folder is fetched before collecting because the panel needs somewhere to go, then
        // dropped again if nothing was put in it, so the report shows no empty section.
        make_sink(main, mode)->collect(RPT_PANEL_PRESERVED_ASSIGNMENTS, ok, preserved);
        if (is_empty_folder(preserved))
            main->remove_object_from_list(preserved);
    }

    kcu_add_common_panels(flow_main, main, KCU_FRAMEWORK::get_kcu_instance(), k_common_file_categories,
                          k_common_report_types, false);
    // The status is passed as 1 for a good run and 2 for a failed one.
    if (!fastforward)
        fit2_update_flow_summary(flow_main, 1, ok ? 1 : 2, static_cast<int>(mode));

    // The equation file is no part of the report: one that cannot be written
    // is a warning naming it, and the report goes on without its panel.
    FIO_WRITE_FAILURE failure;
    // There are three outcomes: an error posts the warning, a path without an error adds the
    // panel, and an empty path without an error adds nothing.
    const std::string equations = cut_write_equation_files(facade, true, failure);
    if (failure.error != 0)
        fit2_post_message(new_WFIT2_EQUATION_FILE_NOT_WRITTEN(equations, failure.reason));
    else if (!equations.empty())
        kcu_add_equations_panel(KCU_FRAMEWORK::get_kcu_instance(), "FIT", FIO_PATH(equations));
}

// Writes the files first and only then checks how often settings were read, so the report is
// already out when that check raises an internal error. The result is that of the writing alone.
bool write_fitter_reports(RDB_FOLDER_OBJECT *fitter_main, RDB_FOLDER_OBJECT *flow_main, const char *command_line)
{
    // Read once, on the first call, so a later change of the setting has no effect. The sense is
    // inverted: turning the setting on disables the error.
    static const bool s_may_raise = !cfg_is_on("kfit_disable_access_too_many_times_ini_ie", false);
    KCU_FRAMEWORK *framework = KCU_FRAMEWORK::get_kcu_instance();
    const bool written = kcu_output_report_to_file(fitter_main, flow_main, framework, command_line, true, false, false);
    // Regression tests and customer releases leave before the count is looked at. A null framework
    // does not count as a customer release, so the check still runs.
    if (tst_is_regtest_mode() || (framework != nullptr && framework->check_if_customer_release()))
        return written;
    std::string name;
    const uint64_t count = cfg_get_single_most_accessed_ini(name);
    // The limit itself is allowed: 2000000 reads pass and 2000001 raise the error.
    if (count > k_max_switch_reads && s_may_raise)
    {
        MSG_INTERNAL_ERROR::report_varg(k_module, __FILE__, __LINE__,
                                        "INI variable %s was accessed %" PRIu64 " times in the fitter.  Please fix this.",
                                        name.c_str(), count);
    }
    return written;
}

// Having no ECO changes is a success: a missing or empty folder returns true without writing a
// file, so the caller's overall result is not spoiled.
bool fit2_write_eco_change_report(const std::string &revision)
{
    RDB_REPORT *report = fitter_report(revision);
    RDB_FOLDER_OBJECT *folder = rdb_get_folder_by_name(report->get_main_folder(), RDB_ECO_CHANGE_FOLDER_NAME, false);
    if (folder == nullptr || is_empty_folder(folder))
        return true;
    KCU_FRAMEWORK *framework = KCU_FRAMEWORK::get_kcu_instance();
    if (framework == nullptr)
        MSG_INTERNAL_ERROR::report("framework != nullptr", k_module, __FILE__, __LINE__);
    RDB_REPORT_GEN gen(folder, std::string(framework->get_app_name()) + " ECO Change Report for " + revision);
    gen.add_toc_entry(folder);
    // The ".eco" part keeps this file's name apart from one made of the short application name and
    // the report extension alone.
    const std::string extension = std::string(framework->get_short_app_name()) + ".eco" +
                                  FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_REPORT);
    const std::string path = kcu_report_output_path(revision, extension);
    // An empty path counts as a failure and stops the write from being tried.
    return !path.empty() && kcu_write_report_file(gen, path, false);
}

// Runs the whole sequence: lock and load the flow report, build the panels, write the files, save
// the fitter report and last store the report model. A null facade, as from an expert without a
// design, is refused before anything is touched.
bool fit2_write_fitter_report(CMP_FACADE *facade, KHD_SNAPSHOT snapshot, bool minimal)
{
    if (facade == nullptr)
        return false;
    const std::string &rev = facade->get_revision_name();
    RDB_CONCURRENT_ACCESS access;
    // The lock comes before the load, and failure of either returns before any panel is built.
    if (!access.lock(rev, fit2_flow_report_type()))
        return false;
    RDB_REPORT *flow = access.load();
    if (flow == nullptr)
        return false;
    // No sink factory is given, so the panels go through the real report managers.
    create_fitter_reports(flow, facade, snapshot, minimal);
    bool written = true;
    // A failed ECO report is only remembered here; the main report is still written.
    if (snapshot == KHD_SNAPSHOT(SNAP::FINALIZED) && s_recompile_eco_flow)
        written = fit2_write_eco_change_report(rev);
    RDB_FOLDER_OBJECT *main = fitter_report(rev)->get_main_folder();
    const char *command_line = kexe_get_command_line();
    // In both branches the write call stands before "&& written", so an earlier failure cannot
    // short-circuit it away. Fast-forward calls the output function directly and so skips the
    // settings read check.
    if (snapshot == KHD_SNAPSHOT(SNAP::FASTFORWARD))
        written = kcu_output_report_to_file(main, flow->get_main_folder(), KCU_FRAMEWORK::get_kcu_instance(),
                                            command_line, false, false, true) &&
                  written;
    else
        written = write_fitter_reports(main, flow->get_main_folder(), command_line) && written;
    // The save is evaluated first, so the fitter report is saved even when a file could not be
    // written. With written false, the save still runs, then the function returns false and the
    // model is not stored.
    if (!RDB_REPORT::write_report(rev, fit2_fitter_report_type()) || !written)
        return false;
    return fit2_store_report_model(facade);
}
