// Report set-up of every fitter load: the fitter report is linked into the
// revision's flow report under its inter-process lock, and the folders and
// tables that the coming run writes again are deleted first, so that stale
// results of a later stage never survive a rerun of an earlier one.
#include <cstdio>
#include <map>

#include "atomutils/cut_rpt_summary.h"
#include "fit2_database_expert_kdb.h"
#include "fit2_env.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "fit2_msg.h"
#include "fit2_reports.h"
#include "cmp_facade.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_sys.h"
#include "khd_database.h"
#include "lockkit/lockkit_ip.h"
#include "placeroute/fdrgn_bbic_report.h"
#include "programshell/programshell.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
using fit2::k_module;

using SNAP = KHD_SNAPSHOT_BASE;

// Holds its value across loads until the setter is called again. While true, the fitter folder
// clean-up also removes the objects named in k_rapid_recompile_objects.
bool s_rapid_recompile_skips_stage = false;

// Folds only the letters A to Z, independent of the locale; other bytes must match exactly.
// Strings of different length are unequal at once, which also keeps the index within both.
bool equal_ignoring_case(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The snapshots whose timing-analysis reports show in the flow report, in
// snapshot order, each with the user strings of its two report types.
std::map<int, std::pair<std::string, std::string>> timing_analysis_names()
{
    // The key is the snapshot's integer value, so iteration follows that value and not the order
    // of the list below. clean_up_sta_folder relies on this to reach the later snapshots.
    std::map<int, std::pair<std::string, std::string>> names;
    for (int snap : {SNAP::PLANNED, SNAP::EARLY_PLACED, SNAP::PLACED, SNAP::ROUTED, SNAP::RETIMED, SNAP::FASTFORWARD,
                     SNAP::FINALIZED})
    {
        names[snap] = {rdb_report_type_to_user_string(RDB_REPORT_TYPE{4, snap}),
                       rdb_report_type_to_user_string(RDB_REPORT_TYPE{3, snap})};
    }
    return names;
}

// Lets the clean-ups spare tables and other objects that merely share a folder's name.
bool is_folder(const RDB_OBJECT &object)
{
    return object.get_type() == RDB_OBJECT_TYPE_FOLDER;
}

// The stage folders each clean-up snapshot deletes.
enum class WHEN
{
    ALWAYS,
    NOT_IN_GLOBAL_ROUTE,  // kept while the fitter is in global routing
    GR_REPORTS_IN_ROUTE,  // only with "enable_gr_reports_during_route"
};

// One folder name to delete when the clean-up passes through the row's snapshot. The name is
// compared exactly unless ignore_case is set.
struct STAGE_FOLDER_ROW
{
    int snapshot;
    const char *name;
    WHEN when;
    bool ignore_case;
};

// A snapshot may have several rows, and each is tested by itself: during global routing "Place
// Stage" stays while the RDB_GR_STAGE_RPT_NAME folder of the same snapshot goes. PLANNED needs no
// row, since its clean-up empties the whole main folder.
const STAGE_FOLDER_ROW k_stage_folders[] = {
    {SNAP::EARLY_PLACED, "Early Place Stage", WHEN::ALWAYS, false},
    {SNAP::PLACED, "Place Stage", WHEN::NOT_IN_GLOBAL_ROUTE, false},
    {SNAP::PLACED, RDB_GR_STAGE_RPT_NAME, WHEN::ALWAYS, false},
    {SNAP::ROUTED, "Route Stage", WHEN::ALWAYS, false},
    {SNAP::ROUTED, RDB_GR_STAGE_RPT_NAME, WHEN::GR_REPORTS_IN_ROUTE, false},
    {SNAP::RETIMED, "Retime Stage", WHEN::ALWAYS, false},
    {SNAP::FINALIZED, "Finalize Stage", WHEN::ALWAYS, false},
    {SNAP::FASTFORWARD, RDB_RTM_FAST_FORWARD_FOLDER_NAME, WHEN::ALWAYS, true},
};

// Each clean-up snapshot goes on with the next one down (NONE: stop); a
// clean-up from an earlier stage deletes every later stage's folders too.
struct FALL_THROUGH_ROW
{
    int snapshot;
    int then;
};

// Also the list of snapshots the clean-up accepts, which is why PLANNED, FINALIZED and FASTFORWARD
// have rows that lead nowhere. Starting at ROUTED visits ROUTED, RETIMED and FINALIZED, then
// stops. The chain must stay free of cycles or the walk would not end.
const FALL_THROUGH_ROW k_fall_through[] = {
    {SNAP::PLANNED, SNAP::NONE},        {SNAP::EARLY_PLACED, SNAP::PLACED}, {SNAP::PLACED, SNAP::ROUTED},
    {SNAP::ROUTED, SNAP::RETIMED},      {SNAP::RETIMED, SNAP::FINALIZED},   {SNAP::FINALIZED, SNAP::NONE},
    {SNAP::FASTFORWARD, SNAP::NONE},
};

const char *const k_rapid_recompile_objects[] = {"Fitter Messages", "Fitter Netlist Optimizations",
                                                 "Rapid Recompile Section"};

// Without an environment the answer is false, so the "Place Stage" row then applies.
bool in_global_route()
{
    FIT2_ENV *env = FIT2_ENV::exists(nullptr) ? FIT2_ENV::get(nullptr) : nullptr;
    return env != nullptr && env->get_stage() == FIT2_ENV::GLOBAL_ROUTE;
}

bool row_applies(const STAGE_FOLDER_ROW &row)
{
    switch (row.when)
    {
    case WHEN::NOT_IN_GLOBAL_ROUTE:
        return !in_global_route();
    case WHEN::GR_REPORTS_IN_ROUTE:
        // Matters when the clean-up starts at ROUTED; one that starts earlier has already deleted
        // the folder of this name through the PLACED row.
        return cfg_is_on("enable_gr_reports_during_route", false);
    case WHEN::ALWAYS:
        break;
    }
    return true;
}

void unhandled_snapshot()
{
    MSG_INTERNAL_ERROR::report("unhandled snapshot - please update this code", k_module, __FILE__, __LINE__);
}
} // namespace

// The lock, the load and the final lookup of the flow report in initialize_rdb all use this one
// value, so they refer to the same report.
RDB_REPORT_TYPE fit2_flow_report_type()
{
    return RDB_REPORT_TYPE{1, 0};
}

RDB_REPORT_TYPE fit2_fitter_report_type()
{
    return RDB_REPORT_TYPE{8, 0};
}

// Changes nothing in a report by itself; the next fitter folder clean-up reads the flag.
void fit2_set_rapid_recompile_skips_stage(bool on)
{
    s_rapid_recompile_skips_stage = on;
}

// A null folder is accepted and nothing happens. The predicate sees each direct object of the
// folder once; it is not applied to the contents of subfolders.
void fit2_remove_folder_objects_if(RDB_FOLDER_OBJECT *folder, const std::function<bool(const RDB_OBJECT &)> &predicate)
{
    if (folder == nullptr)
        return;
    // Copy first: removing changes the folder's list; the others keep their
    // order since only the matching ones leave it.
    const std::vector<RDB_OBJECT *> objects = folder->get_objects();
    for (RDB_OBJECT *object : objects)
    {
        if (predicate(*object))
            folder->remove_object_from_list(object);
    }
}

// Names match exactly, including case, and an object of any type is removed, not just folders.
// Names that are not in the folder are ignored.
void fit2_remove_folder_objects_named(RDB_FOLDER_OBJECT *folder, const std::vector<std::string> &names)
{
    fit2_remove_folder_objects_if(folder, [&names](const RDB_OBJECT &object) {
        for (const std::string &name : names)
        {
            if (object.get_name() == name)
                return true;
        }
        return false;
    });
}

// Deletes the timing-analysis reports of the given snapshot and all that follow it in the map,
// leaving earlier ones. Each entry gives two names, so starting at the third of seven entries
// collects 5 x 2 = 10 names.
void clean_up_sta_folder(RDB_FOLDER_OBJECT *flow_main, KHD_SNAPSHOT snapshot)
{
    const auto names = timing_analysis_names();
    auto from = names.find(snapshot.to_int());
    if (from == names.end())
        unhandled_snapshot();
    std::vector<std::string> stale;
    for (auto it = from; it != names.end(); ++it)
    {
        stale.push_back(it->second.first);
        stale.push_back(it->second.second);
    }
    fit2_remove_folder_objects_named(flow_main, stale);
}

// Works in two passes: first folders that are not on a keep list, then the timing-analysis reports
// from the snapshot on. A FASTFORWARD clean-up leaves the flow report as it is.
void clean_up_flow_folder(RDB_FOLDER_OBJECT *flow_main, KHD_SNAPSHOT snapshot)
{
    if (snapshot == KHD_SNAPSHOT(SNAP::FASTFORWARD))
        return;
    const auto names = timing_analysis_names();
    std::vector<std::string> keep;
    for (const auto &[snap, pair] : names)
    {
        // The FINALIZED names are left off the keep list, so folders with those names go in the
        // first pass whatever the snapshot.
        if (snap == SNAP::FINALIZED)
            continue;
        keep.push_back(pair.first);
        keep.push_back(pair.second);
    }
    keep.push_back(rdb_report_type_to_user_string(RDB_REPORT_TYPE{18, 0}));
    fit2_remove_folder_objects_if(flow_main, [&keep](const RDB_OBJECT &object) {
        // Objects that are not folders survive this pass, so the tables placed directly in the
        // flow report remain.
        if (!is_folder(object))
            return false;
        const std::string &name = object.get_name();
        // Tool folders are recognised in any case, while the timing names below must match
        // exactly.
        for (const char *tool : {RDB_FITTER, RDB_TECHNOLOGY_MAPPER2, RDB_RTM_FAST_FORWARD_FOLDER_NAME})
        {
            if (equal_ignoring_case(name, tool))
                return false;
        }
        for (const std::string &kept : keep)
        {
            if (name == kept)
                return false;
        }
        return true;
    });
    // The first pass spared the timing reports of every snapshot but FINALIZED; this one takes out
    // those the coming run makes stale.
    clean_up_sta_folder(flow_main, snapshot);
}

// Checks the snapshot, then walks k_fall_through from it and deletes the matching stage folders at
// each step. The rapid-recompile objects come last and do not depend on the snapshot.
void fit2_clean_up_fitter_folder(RDB_FOLDER_OBJECT *fitter_main, KHD_SNAPSHOT snapshot)
{
    int current = snapshot.to_int();
    bool known = false;
    for (const FALL_THROUGH_ROW &row : k_fall_through)
        known = known || row.snapshot == current;
    if (!known)
        unhandled_snapshot();

    // Planning is the first stage, so nothing in the fitter report outlives it, tables included.
    // The walk below then finds no stage row for PLANNED and ends after one step.
    if (current == SNAP::PLANNED)
    {
        fit2_remove_folder_objects_if(fitter_main, [](const RDB_OBJECT &) { return true; });
    }
    while (current != SNAP::NONE)
    {
        for (const STAGE_FOLDER_ROW &row : k_stage_folders)
        {
            if (row.snapshot != current || !row_applies(row))
                continue;
            fit2_remove_folder_objects_if(fitter_main, [&row](const RDB_OBJECT &object) {
                return is_folder(object) &&
                       (row.ignore_case ? equal_ignoring_case(object.get_name(), row.name) : object.get_name() == row.name);
            });
        }
        // Starts as NONE so that a snapshot without a row ends the walk.
        int then = SNAP::NONE;
        for (const FALL_THROUGH_ROW &row : k_fall_through)
        {
            if (row.snapshot == current)
                then = row.then;
        }
        current = then;
    }

    if (s_rapid_recompile_skips_stage)
    {
        fit2_remove_folder_objects_named(fitter_main, {std::begin(k_rapid_recompile_objects),
                                                       std::end(k_rapid_recompile_objects)});
    }
}

// The access must already hold its lock, since the flow report is loaded through it. A missing
// flow report is created with its skeleton, the fitter's entry in it is replaced by a new link,
// and the fitter report is loaded or created behind that link.
std::pair<RDB_FOLDER_OBJECT *, RDB_FOLDER_OBJECT *> fit2_open_fitter_report_link(RDB_CONCURRENT_ACCESS &access,
                                                                                 CMP_FACADE *facade)
{
    const std::string &rev = facade->get_revision_name();
    RDB_REPORT *flow = access.load();
    if (flow == nullptr)
    {
        flow = RDB_REPORT::new_report(rev, fit2_flow_report_type());
        kcu_create_report_skeleton(*flow, facade);
    }
    RDB_FOLDER_OBJECT *flow_main = flow->get_main_folder();
    // The old entry is taken out before the link is requested by the same name, so the link set up
    // below is not the earlier object.
    if (RDB_OBJECT *old = flow_main->find_object(RDB_FITTER))
        flow_main->remove_object_from_list(old);
    RDB_LINK_RPT_OBJECT *link = rdb_get_link_rpt_obj_by_name(flow_main, RDB_FITTER);

    const std::string type_text = rdb_report_type_to_string(fit2_fitter_report_type());
    RDB_ERRC errc = RDB_NO_ERRC;
    RDB_REPORT *fit_report = RDB_REPORT::get_rpt(rev, fit2_fitter_report_type(), &errc);
    // A fitter report that cannot be loaded is treated as not there yet and created through the
    // link. It is then fetched again, and both pointers must agree, or the link and the report
    // store would refer to different reports.
    if (errc == LOAD_REPORT_FAILED_ERRC)
    {
        RDB_REPORT *l_fit_report = rdb_create_link_report(link, rev, type_text);
        fit_report = RDB_REPORT::get_rpt(rev, fit2_fitter_report_type(), &errc);
        if (l_fit_report != fit_report)
            MSG_INTERNAL_ERROR::report("l_fit_report == fit_report", k_module, __FILE__, __LINE__);
    }
    else if (errc != RDB_NO_ERRC)
    {
        throw KORVANE_EXCEPTION("Cannot load the fitter report of revision " + rev + " (error " +
                                std::to_string(static_cast<int>(errc)) + ")");
    }
    else
    {
        // The report loaded normally, so the link needs only its revision, its type and the report
        // itself.
        link->set_rev_name_and_rpt_type(rev, type_text, false);
        link->set_link_rpt(fit_report);
    }
    if (fit_report == nullptr)
        MSG_INTERNAL_ERROR::report("fit_report", k_module, __FILE__, __LINE__);
    if (fit_report->get_main_folder() == nullptr)
        MSG_INTERNAL_ERROR::report("fit_report->get_main_folder()", k_module, __FILE__, __LINE__);
    // Makes the main folder current, whatever folder an earlier user of the report had selected.
    fit_report->set_current_folder(fit_report->get_main_folder());
    return {flow_main, fit_report->get_main_folder()};
}

// Holds the flow report's lock from the link set-up through the clean-ups and the summary to the
// write of the fitter report. Returns false when the lock is refused, before any report is
// touched; other failures surface as errors from the calls below.
bool initialize_rdb(CMP_FACADE *facade, KHD_SNAPSHOT input_snapshot, KHD_SNAPSHOT report_snapshot, bool pdp_mode)
{
    thr_enable_interprocess_mode();
    rdb_use_link_rpt(true);
    const std::string &rev = facade->get_revision_name();
    RDB_CONCURRENT_ACCESS::set_report_type_to_concurrent_access_only(rev, fit2_flow_report_type());
    RDB_CONCURRENT_ACCESS access;
    // A revision that names no plain file has no lock file and no reports:
    // the load fails rather than the process.
    if (!access.lock(rev, fit2_flow_report_type()))
    {
        fit2_debug_printf(2, "Cannot lock the flow report of revision %s", rev.c_str());
        return false;
    }
    auto [flow_main, fitter_main] = fit2_open_fitter_report_link(access, facade);

    // In this mode the reports are linked again but earlier results stay.
    if (!pdp_mode)
    {
        KHD_SNAPSHOT clean_up = report_snapshot;
        // Before RETIMED, a run that loads an earlier snapshot passes through the stages between,
        // so the clean-up starts just after the input. With input value 2 and report value 4 it
        // starts at 3; with both at 4 it starts at 4. The sum must be a snapshot the clean-up
        // tables know.
        if (report_snapshot < KHD_SNAPSHOT(SNAP::RETIMED) && input_snapshot < report_snapshot)
            clean_up = KHD_SNAPSHOT(static_cast<SNAP::ENUM>(input_snapshot.to_int() + 1));
        clean_up_flow_folder(flow_main, clean_up);
        fit2_clean_up_fitter_folder(fitter_main, clean_up);
    }

    // A FASTFORWARD run leaves the flow summary as it was. For others the netlist is passed only
    // if the design's top partition has one, and a design with bbic partitions uses mode 1 except
    // at FINALIZED, where it is 0.
    if (report_snapshot != KHD_SNAPSHOT(SNAP::FASTFORWARD))
    {
        KHD_DESIGN *design = fit2_find_fitter_design();
        FDRGN_BBIC_REPORT bbic_report(design);
        const CDB_ATOM_NETLIST *netlist =
            design != nullptr && design->get_top_partition().has_netlist() ? &design->get_top_partition().get_netlist()
                                                                           : nullptr;
        // The summary takes the report mode by its value: DEFAULT 0, BBIC 1.
        const int mode = fit2_design_has_bbic_partitions() && report_snapshot != KHD_SNAPSHOT(SNAP::FINALIZED) ? 1 : 0;
        fit2_debug_printf(2, "Report mode is %s", fit2_report_mode_name(static_cast<CUT_RPT_REPORT_MODE>(mode)));
        CUT_RPT_UTILITY::update_summary(flow_main, 0, CUT_RPT_SUMMARY_INFO{}, netlist, 0, mode);
    }

    RDB_REPORT *flow = RDB_REPORT::get_report(rev, fit2_flow_report_type());
    flow->set_current_folder(nullptr);
    (void)RDB_REPORT::write_report(rev, fit2_fitter_report_type());
    // Released after the fitter report is written and before the refresh notice goes out, so a
    // reader that reacts to the notice does not find this run still holding the lock.
    access.unlock(false);

    // Tells the process at the other end of stdout to reload, as plain text or as JSON by the
    // mode. The flush matters because piped output is normally buffered and the notice could
    // otherwise wait. Outside both modes nothing is printed.
    if (kexe_is_ipc_mode())
    {
        std::fputs("refresh_report\n", stdout);
        std::fflush(stdout);
    }
    else if (kexe_is_ipc_json_mode())
    {
        std::fputs("{\"object_type\":\"refresh_report\"}\n", stdout);
        std::fflush(stdout);
    }
    return true;
}

// Needs an existing fitter report with a main folder, so it belongs after initialize_rdb.
void fit2_add_partition_summary_table(CMP_FACADE *facade, KHD_DATABASE_UTILS &utils)
{
    FDRGN_BBIC_REPORT bbic_report(fit2_find_fitter_design());
    RDB_REPORT *fit_report = RDB_REPORT::has_report(facade->get_revision_name(), fit2_fitter_report_type())
                                 ? RDB_REPORT::get_report(facade->get_revision_name(), fit2_fitter_report_type())
                                 : nullptr;
    if (fit_report == nullptr)
        MSG_INTERNAL_ERROR::report("fit_report", k_module, __FILE__, __LINE__);
    RDB_FOLDER_OBJECT *main = fit_report->get_main_folder();
    // The table's name starts with the main folder's own name, and the same string finds the
    // earlier table below.
    const std::string name = main->get_name() + " " + RDB_SYNTH_PARTITION_SUMMARY;
    RDB_TABLE_OBJECT *table = utils.create_partition_summary_table(name);
    if (table == nullptr)
        MSG_INTERNAL_ERROR::report("table_object", k_module, __FILE__, __LINE__);
    // The new table is built before the old one is removed, and repeated calls leave a single
    // table of this name.
    if (RDB_OBJECT *old = main->find_object(name))
        main->remove_object_from_list(old);
    main->add_object_to_list(table);
}

// Passes no netlist and an empty summary info, unlike the update in initialize_rdb, so the
// caller's type, status and mode are all that vary.
void fit2_update_flow_summary(RDB_FOLDER_OBJECT *flow_main, int summary_type, int status, int mode)
{
    CUT_RPT_UTILITY::update_summary(flow_main, summary_type, CUT_RPT_SUMMARY_INFO{}, nullptr, status, mode);
}
