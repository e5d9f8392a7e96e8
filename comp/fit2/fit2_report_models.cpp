// The fitter's reports as models of the project database, and the report
// mode of the fitter's design.
#include "atomutils/atomutils_report.h"
#include "cmp_facade.h"
#include "fit2_database_expert_kdb.h"
#include "fit2_msg.h"
#include "fit2_reports.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/modelstore.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/reportstore.h"

namespace
{
const char *const k_fitter_report_model = "fitter_report";
const char *const k_report_block_suffix = "_reports";
} // namespace

bool fit2_design_has_bbic_partitions()
{
    const KHD_DESIGN *design = fit2_find_fitter_design();
    return design != nullptr && KHD_UTILS::has_bbic_partitions(*design);
}

const char *fit2_report_mode_name(CUT_RPT_REPORT_MODE mode)
{
    return mode == CUT_RPT_REPORT_MODE::BBIC ? "CUT_RPT_REPORT_MODE::BBIC" : "CUT_RPT_REPORT_MODE::DEFAULT";
}

bool fit2_store_report_model(CMP_FACADE *facade)
{
    FIT2_DATABASE_EXPERT_KDB *expert = nullptr;
    if (FIT2_ENV::exists(nullptr))
        expert = dynamic_cast<FIT2_DATABASE_EXPERT_KDB *>(FIT2_ENV::get(nullptr)->get_db());
    KHD_DESIGN *design = fit2_find_fitter_design();
    if (facade == nullptr || design == nullptr || expert == nullptr)
        return true;
    const KHD_SNAPSHOT snapshot = expert->get_current_output_snapshot();
    const std::string &rev = facade->get_revision_name();
    if (snapshot == KHD_SNAPSHOT(KHD_SNAPSHOT::NONE) || !RDB_REPORT::has_report(rev, fit2_fitter_report_type()))
        return true;
    RDB_REPORT *report = RDB_REPORT::get_report(rev, fit2_fitter_report_type());
    if (report == nullptr)
        return true;
    // A block of its own beside the design's: committed design snapshots are
    // read-only, and a report is rewritten after every stage.
    KDB_SERVICE &kdb = design->get_kdb_service();
    // The new report's save and the earlier ones' removal under one hold of
    // the database's write lock: another run's store between them would be
    // removed, or remove this one. A lock refused has posted its error.
    const KDB_WRITE_LOCK write_lock(kdb.get_folder());
    if (!write_lock.is_held())
        return false;
    KDB_PATH snapshot_path(kdb.get_vlnv(rev + k_report_block_suffix));
    snapshot_path.set_snapshot(snapshot.to_string());
    KDB_PATH path = snapshot_path;
    path.set_iteration("1");
    auto *model = new RDB_MODEL;
    model->set_bytes(RDB_REPORT_GEN(report->get_main_folder(), "Fitter report for " + rev).render(false));
    KDB_BASIC_STATE state;
    state.put_model(model, k_fitter_report_model);
    // The save replaces an earlier report at its path whole, and keeps it
    // when it fails; its error names what could not be written, else the
    // state's folder.
    if (!state.save(&kdb, path))
    {
        khd_post_failed_write(state.get_write_failure(), kdb.state_folder(path));
        return false;
    }
    // Earlier reports stored at other iterations of the snapshot would be
    // found before this one.
    for (const KDB_PATH &earlier : kdb.list_states(snapshot_path))
    {
        if (earlier.get_iteration() != path.get_iteration())
            kdb.delete_state(earlier);
    }
    return true;
}
