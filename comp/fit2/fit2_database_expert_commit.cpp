// Commit, unload and the report operations of the database expert.
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "fastrerun/fastrerun.h"
#include "fit2_database_expert_kdb.h"
#include "fit2_msg.h"
#include "fit2_stage_reports.h"
#include "instancetree/instancetree.h"
#include "journalstore/journalstore.h"
#include "kcu_facade_util.h"
#include "kcu_framework.h"
#include "khd_check_design_sys.h"
#include "khd_concurrent_analysis.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_clock_sys.h"
#include "lockkit/lockkit.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/modelstore.h"
#include "placeroute/fdrgn_bbic_state.h"
#include "portmapflow/portmapflow.h"
#include "runtimeinfo/runtimeinfo.h"
#include "siliconutils/siliconutils.h"
#include "sitestore/sitestore.h"
#include "switchreader/switchreader.h"
#include "timingnetlist/timingnetlist.h"

namespace
{
using fit2::k_module;
using SNAP = KHD_SNAPSHOT_BASE;

// Both status bits are cleared first, so a bad result ends up neither started nor compiled, and a
// good one is compiled only.
void mark_namespace(HDB_NAMESPACE &names, bool good)
{
    names.set_completion(good);
    names.clear_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED);
    names.clear_compile_status(HDB_NAMESPACE::CMP_STATUS_STARTED);
    if (good)
        names.set_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED);
}

// Existence is tested first, so a commit outside a fitter environment sees NONE.
FIT2_ENV::STAGE current_stage()
{
    return FIT2_ENV::exists(nullptr) ? FIT2_ENV::get(nullptr)->get_stage() : FIT2_ENV::NONE;
}

using AMM_DESTROY = void (*)();
} // namespace

// The first matching case decides, so their order matters. The ok argument says whether the stage
// result was good and is recorded in the netlists; the return value says whether the commit went
// through. A bad result can thus be committed and still answer true. The two unnamed arguments
// have no effect.
bool FIT2_DATABASE_EXPERT_KDB::commit(bool ok, bool, bool)
{
    GEN_PROFILE_BINS::open_with_tag(k_module, "FIT2_DATABASE_EXPERT_KDB::commit", 2147483647, "Databases");
    bool result = true;
    // A commit before a completed load has nothing to write.
    if (m_khd_design == nullptr || m_output_ss == KHD_SNAPSHOT(SNAP::NONE))
    {
        fit2_debug_printf(2, "Nothing to commit: the fitter design is not loaded");
        result = false;
    }
    else if (CUT_DEV_FXPI_UTIL::is_flux_retimer_fast_forward_emulate_enabled() &&
             (m_output_ss == KHD_SNAPSHOT(SNAP::RETIMED) || m_output_ss == KHD_SNAPSHOT(SNAP::FINALIZED)))
    {
        // Nothing is marked or written in this mode, yet the commit counts as done.
        result = true;
    }
    else if (RAPID_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(SNAP::RETIMED) &&
             m_output_ss < KHD_SNAPSHOT(SNAP::FINALIZED))
    {
        fit2_debug_printf(2, "Skipped writing snapshot on disk for RAPID RECOMPILE skip-to-finalize flow for snapshot %s",
                          m_output_ss.c_str());
        // The status is set before the save so that the saved flat block carries it.
        mark_netlists_compiled(m_output_ss, ok);
        // The flat block's save and the partitions' clean-up under the
        // database's write lock, as every commit's saves.
        const KDB_WRITE_LOCK write_lock(m_kdb_service->get_folder(), khd_post_cannot_lock_database);
        // A refused lock skips both the flat block's save and the deletion of partition states,
        // and the commit fails.
        result = write_lock.is_held() && commit_flat_block_only();
    }
    else if (current_stage() == FIT2_ENV::GLOBAL_ROUTE)
    {
        // Global routing writes no snapshot of its own; the commit simply succeeds.
        result = true;
    }
    else
    {
        bool write = true;
        if (cfg_is_on("force_disable_commit", false))
        {
            // Clearing ok before the marking below leaves the netlists marked as not compiled, and
            // clearing write makes the commit answer false.
            fit2_debug_printf(2, "Commit was disabled due to INI...");
            ok = false;
            write = false;
        }
        mark_netlists_compiled(m_output_ss, ok);
        // The commit and the checks of what it wrote under one hold of the
        // database's write lock (the commit's own take nests): another
        // run's writes cannot come between the saves and their checks.
        const KDB_WRITE_LOCK write_lock(m_kdb_service->get_folder(), khd_post_cannot_lock_database);
        if (!write_lock.is_held())
            write = false;
        // The answer is kept so that the restore here and the emptying after the commit go
        // together.
        const bool bbic = fdrgn_bbic_is_active();
        if (bbic)
            fdrgn_bbic_restore_state();
        KHD_DATABASE_UTILS &utils = m_khd_design->get_db_utils();
        if (utils.get_current_snapshot() != m_output_ss)
            MSG_INTERNAL_ERROR::report("db_utils.get_current_snapshot() == m_output_ss", k_module, __FILE__,
                                       __LINE__);
        // While that state is active, the clock regions are processed only for the last snapshot:
        // active with RETIMED skips them, active with FINALIZED runs them. When it is not active
        // they run for whichever snapshot is committed, unless the INI setting turns them off.
        if (!cfg_is_on("fit2_skip_preserved_clock_region_check", false) &&
            !(bbic && m_output_ss != KHD_SNAPSHOT(SNAP::FINALIZED)))
            KHD_UTILS::process_preserved_clock_regions(*m_khd_design);
        // The chain stops at the first failure: no write without the lock, no commit after a
        // failed pre-check. The post-commit check applies only to a good result, so a bad one is
        // written without it.
        result = write && KHD_CHECK_DESIGN::fit_pre_commit_design_check(*m_khd_design, m_output_ss) &&
                 utils.commit_design(true) &&
                 (!ok || KHD_CHECK_DESIGN::fit_post_commit_design_check(*m_khd_design, m_output_ss));
        if (bbic)
            fdrgn_bbic_empty_state();
    }
    GEN_PROFILE_BINS::close("FIT2_DATABASE_EXPERT_KDB::commit");
    return result;
}

// The caller marks the netlists and holds the database's write lock before calling this, since it
// both saves and deletes states.
bool FIT2_DATABASE_EXPERT_KDB::commit_flat_block_only()
{
    const bool saved = m_khd_design->save_flat_block(m_output_ss.to_string());
    if (!saved)
    {
        // The error names what could not be written, else the state's folder.
        const auto &flat = static_cast<const KDB_BASIC_STATE &>(*m_khd_design->get_flat_state().get_kdb_state());
        KDB_PATH path(m_khd_design->get_flat_block_vlnv());
        path.set_snapshot(m_output_ss.to_string());
        khd_post_failed_write(flat.get_write_failure(),
                              m_kdb_service->state_folder(m_kdb_service->complete_path(path, 5)));
    }
    // The partitions' states go before anything is announced: an announced
    // state is read-only and could no longer be deleted, and only the flat
    // block was written.
    for (KHD_PARTITION &partition : m_khd_design->get_partitions())
    {
        const KDB_PATH path = partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path();
        fit2_debug_printf(2, "RR clean-up snapshot state: %s", path.to_string().c_str());
        m_kdb_service->delete_state(path);
    }
    // Only a saved flat block is announced, and the commit answers whether
    // it was saved.
    if (saved)
        KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_valid(
            m_khd_design->get_flat_state().get_kdb_state()->get_path(), m_output_ss);
    return saved;
}

// A partition is marked only if its first snapshot comes before the one being committed. When
// RETIMED is committed, a partition that starts at RETIMED keeps its status, because equal is not
// earlier.
void FIT2_DATABASE_EXPERT_KDB::mark_netlists_compiled(KHD_SNAPSHOT snapshot, bool good)
{
    if (m_chip_db != nullptr)
        m_chip_db->set_netlist_good(good);
    KHD_STATE &flat = m_khd_design->get_flat_state();
    if (flat.has_hdb())
        mark_namespace(flat.get_hdb(), good);
    KHD_DATABASE_UTILS::set_flat_successfully_compiled(flat, good);
    for (KHD_PARTITION &partition : m_khd_design->get_top_partition().tree())
    {
        if (!(m_khd_design->get_first_snapshot(partition) < snapshot))
            continue;
        mark_namespace(partition.get_hdb(), good);
        KHD_DATABASE_UTILS::set_partition_successfully_compiled(partition, good);
    }
}

// Whatever works on the design is released first, then the design, then the facade's databases,
// and the cached pointers are cleared along the way. A missing design, frame or module registry is
// tolerated, so this also works after an incomplete load.
void FIT2_DATABASE_EXPERT_KDB::unload()
{
    GEN_PROFILE_BINS::open_with_tag(k_module, "FIT2_DATABASE_EXPERT_KDB::unload", 2147483647, "Databases");
    if (m_flat_section != nullptr)
        m_flat_section->disable_wildcard_processing();
    if (LOGDB_DATABASE::get_database() != nullptr)
        LOGDB_DATABASE::unload_database();
    TDB_MANAGER::get()->delete_tdb_netlist_in_memory();

    // The clean-up function is looked up by name at run time. A library that fails to load leaves
    // destroy null too, so the one test below covers both failures.
    THR_DRL_HANDLE library = thr_drl_load("netlistedits");
    void *destroy = library != nullptr ? thr_drl_find_function(library, "amm_destroy") : nullptr;
    if (destroy == nullptr)
        MSG_INTERNAL_ERROR::report(thr_drl_get_error().c_str(), k_module, __FILE__, __LINE__);
    reinterpret_cast<AMM_DESTROY>(destroy)();

    PLACE_DB::reset();
    KHD_ROOT &root = KHD_ROOT::get();
    if (root.has_design(""))
    {
        root.get_design("").get_db_utils().unload_design();
        root.destroy_design("");
    }
    // Both pointed into the design just destroyed. A later commit sees the null design and answers
    // that there is nothing to commit.
    m_khd_design = nullptr;
    m_flat_section = nullptr;

    // A plain Tcl shell has no tool frame: its steps have nothing to release.
    KCU_FRAMEWORK *frame = KCU_FRAMEWORK::get_kcu_instance();
    if (frame != nullptr && frame->get_facade() != nullptr)
    {
        // The release is called outside the assertion, so it does not depend on what MSG_ASSERT
        // expands to.
        const bool success = frame->release_databases();
        MSG_ASSERT(k_module, success);
    }
    if (U2B2_MODULE_REGISTRY *modules = U2B2_MODULE_REGISTRY::get_instance())
        modules->unregister_modules();
    m_facade = nullptr;
    m_chip_db = nullptr;
    // The frame and the facade utility each keep a facade pointer, so both are cleared once the
    // databases are released; the utility is cleared even without a frame.
    if (frame != nullptr)
        frame->set_facade(nullptr);
    KCU_FACADE_UTIL::get_instance()->set_facade(nullptr);
    GEN_PROFILE_BINS::close("FIT2_DATABASE_EXPERT_KDB::unload");
}

// Must be called between load and unload: unload clears m_facade, and a null facade here is an
// internal error.
bool FIT2_DATABASE_EXPERT_KDB::write_fitter_report()
{
    if (m_facade == nullptr)
        MSG_INTERNAL_ERROR::report("m_facade", k_module, __FILE__, __LINE__);
    return fit2_write_fitter_report(m_facade, m_output_ss, m_minimal_reports);
}

// A report left out on purpose answers true, so the caller does not take it for a failure. Minimal
// reporting and PDP mode leave out the report of whichever stage is asked for.
bool FIT2_DATABASE_EXPERT_KDB::write_per_stage_report(FIT2_ENV::STAGE stage)
{
    if (m_minimal_reports || m_pdp_mode)
        return true;
    // Both conditions are needed: in a user rapid recompile, a stage that some partition still has
    // to run gets its report.
    if (RAPID_RECOMPILE_OP::is_user_rapid_recompile_flow() &&
        RAPID_RECOMPILE_OP::can_skip_current_fitter_stage_for_all_partitions())
        return true;
    return fit2_write_stage_report(m_facade, stage);
}
