// The database expert: construction, the factory, the stage-to-snapshot
// rules and the move of a held design to a later stage's snapshot.
#include "fit2_database_expert_kdb.h"

#include "cmp_facade.h"
#include "fastrerun/fastrerun.h"
#include "fit2_msg.h"
#include "khd_database.h"
#include "khd_debug_dumps_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"
#include "pipelinesites/pipelinesites.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"

namespace
{
using fit2::k_module;
using SNAP = KHD_SNAPSHOT_BASE;

// Either setting is enough, and both default to off. The constructor reads them once into
// m_minimal_reports, so an expert that already exists keeps the answer it was made with.
bool minimal_reports_switch()
{
    return cfg_is_on("fit2_minimal_fitter_reports", false) || cfg_is_on("fit2_skip_fitter_reports", false);
}

// The settings family answers whether its designs are retimed.
bool project_family_retimes()
{
    // get_input_snapshot asks this while no output snapshot is held, which is the case during the
    // first load. Once a snapshot is held, it asks the facade's family instead.
    ACF_MANAGER *acf_mgr = ACF_MANAGER::get_acf_manager();
    MSG_ASSERT(k_module, acf_mgr != NULL);
    return DEV_FAMILY_MANAGER::get().test_trait_of(acf_mgr->get_project_family_enum(),
                                                   DEV_FAMILY_TRAIT_ROUTING_USAGE_AT_FINALIZE);
}

struct OUTPUT_ROW
{
    FIT2_ENV::STAGE stage;
    SNAP::ENUM output;
};

// LATE_PLACE, PLACE and GLOBAL_ROUTE share the output PLACED, so a snapshot alone cannot tell
// which of these stages ran. NONE has a row of its own, which gives SYNTHESIZED.
const OUTPUT_ROW k_outputs[] = {
    {FIT2_ENV::NONE, SNAP::SYNTHESIZED},     {FIT2_ENV::PLAN, SNAP::PLANNED},
    {FIT2_ENV::EARLY_PLACE, SNAP::EARLY_PLACED}, {FIT2_ENV::LATE_PLACE, SNAP::PLACED},
    {FIT2_ENV::PLACE, SNAP::PLACED},         {FIT2_ENV::GLOBAL_ROUTE, SNAP::PLACED},
    {FIT2_ENV::ROUTE, SNAP::ROUTED},         {FIT2_ENV::RETIME, SNAP::RETIMED},
    {FIT2_ENV::FASTFORWARD, SNAP::FASTFORWARD}, {FIT2_ENV::FINALIZE, SNAP::FINALIZED},
};
} // namespace

KHD_DESIGN *fit2_find_fitter_design()
{
    KHD_ROOT &root = KHD_ROOT::get();
    // has_design is asked first, so get_design runs only for a design that is filed. The pointer
    // refers to the root's own object and must not be deleted by the caller.
    return root.has_design("") ? &root.get_design("") : nullptr;
}

FIT2_DATABASE_EXPERT_KDB::FIT2_DATABASE_EXPERT_KDB()
{
    // A fitter environment may be made before a project is open (the
    // netlist command checks the project after making it): the service is
    // then taken by the first load, which fails cleanly without one.
    m_kdb_service = KHD_ROOT::get().get_kdb_service();
    m_minimal_reports = minimal_reports_switch();
}

FIT2_DATABASE_EXPERT_KDB::~FIT2_DATABASE_EXPERT_KDB() = default;

FIT2_DATABASE_EXPERT_KDB_TEST_MOCK_REPORTING::~FIT2_DATABASE_EXPERT_KDB_TEST_MOCK_REPORTING() = default;

FIT2_DATABASE_EXPERT *fit2_create_database_expert()
{
    // The object is made with new and returned as a plain pointer, so the caller takes over its
    // lifetime.
    if (cfg_is_on("fit2_testing_mock_db_expert_kdb_reporting", false))
        return new FIT2_DATABASE_EXPERT_KDB_TEST_MOCK_REPORTING;
    return new FIT2_DATABASE_EXPERT_KDB;
}

KHD_SNAPSHOT FIT2_DATABASE_EXPERT_KDB::get_output_snapshot(FIT2_ENV::STAGE stage) const
{
    // A stage without a row falls through to NONE, so a new stage that writes a snapshot needs a
    // row here. For example, ROUTE finds ROUTED.
    for (const OUTPUT_ROW &row : k_outputs)
    {
        if (row.stage == stage)
            return row.output;
    }
    return SNAP::NONE;
}

KHD_SNAPSHOT FIT2_DATABASE_EXPERT_KDB::get_input_snapshot(FIT2_ENV::STAGE stage) const
{
    switch (stage)
    {
    case FIT2_ENV::PLAN:
        return SNAP::SYNTHESIZED;
    case FIT2_ENV::EARLY_PLACE:
    case FIT2_ENV::PLACE:
        return SNAP::PLANNED;
    case FIT2_ENV::LATE_PLACE:
        return SNAP::EARLY_PLACED;
    case FIT2_ENV::GLOBAL_ROUTE:
        // Global routing can start from the early placement when this setting is on; otherwise it
        // reads the full placement, as ROUTE does.
        return cfg_is_on("gr_after_early_place", false) ? SNAP::EARLY_PLACED : SNAP::PLACED;
    case FIT2_ENV::ROUTE:
        return SNAP::PLACED;
    case FIT2_ENV::RETIME:
    case FIT2_ENV::FASTFORWARD:
        return SNAP::ROUTED;
    case FIT2_ENV::FINALIZE:
        // FINALIZE has no fixed input. It leaves the switch for the rule below, which chooses
        // between ROUTED and RETIMED.
        break;
    default:
        return SNAP::NONE;
    }

    // Without a held design the answer is ROUTED, whatever the family. first_load creates the
    // design before it asks, so its answer comes from the family test further down.
    if (m_khd_design == nullptr)
        return SNAP::ROUTED;
    bool retimed = false;
    if (m_output_ss != KHD_SNAPSHOT(SNAP::NONE))
    {
        if (m_facade == nullptr)
            MSG_INTERNAL_ERROR::report("m_facade", k_module, __FILE__, __LINE__);
        retimed = CUT_DEV_FXPI_UTIL::is_flux_retimer_enabled(m_facade) &&
                  FXPI::is_fxpi_family(m_facade->get_base_family_enum());
    }
    else
    {
        retimed = project_family_retimes();
    }
    if (!retimed)
        return SNAP::ROUTED;
    // With either setting on, the snapshots that were really compiled decide: RETIMED if it
    // succeeded, else ROUTED if that did. When neither succeeded, the answer is still RETIMED, as
    // it is with both settings off.
    if (cfg_is_on("fit2_finalize_try_retime", false) || cfg_is_on("force_disable_flux_retimer", false))
    {
        if (KHD_DATABASE_UTILS::is_successful_compiled_snapshot(SNAP::RETIMED))
            return SNAP::RETIMED;
        if (KHD_DATABASE_UTILS::is_successful_compiled_snapshot(SNAP::ROUTED))
            return SNAP::ROUTED;
    }
    return SNAP::RETIMED;
}

bool FIT2_DATABASE_EXPERT_KDB::load(FIT2_ENV::STAGE stage, std::string part, unsigned *seed, bool read_settings_files,
                                    bool incremental_op, bool pdp_mode)
{
    GEN_PROFILE_BINS::open_with_tag(k_module, "FIT2_DATABASE_EXPERT_KDB::load", 2147483647, "Databases");
    m_pdp_mode = pdp_mode;
    bool ok = false;
    // m_output_ss tells a first load from a later one, since first_load sets it as its last step.
    // A later load uses just stage and incremental_op here; part, seed and read_settings_files
    // have no effect on it.
    if (m_output_ss != KHD_SNAPSHOT(SNAP::NONE))
        ok = move_loaded_design(stage, incremental_op);
    else
        ok = first_load(stage, part, seed, read_settings_files, incremental_op, pdp_mode);
    // The bin is closed by hand under the same tag, so a return added above must close it too.
    GEN_PROFILE_BINS::close("FIT2_DATABASE_EXPERT_KDB::load");
    return ok;
}

bool FIT2_DATABASE_EXPERT_KDB::move_loaded_design(FIT2_ENV::STAGE stage, bool incremental_op)
{
    if (m_facade == nullptr)
        MSG_INTERNAL_ERROR::report("m_facade", k_module, __FILE__, __LINE__);
    // A held RETIMED design goes straight to FINALIZE without asking get_input_snapshot. That rule
    // may answer ROUTED, for instance when the retimer is not enabled, and the comparison below
    // would then refuse the design.
    const KHD_SNAPSHOT target = m_output_ss == KHD_SNAPSHOT(SNAP::RETIMED) && stage == FIT2_ENV::FINALIZE
                                    ? m_output_ss
                                    : get_input_snapshot(stage);
    // The held design moves only forward from the snapshot it holds; a
    // request for another input (or an incremental reload) would commit a
    // design that never went through the stages in between.
    if (incremental_op)
    {
        fit2_debug_printf(2, "Cannot move KHD design: an incremental load needs a new fitter netlist");
        return false;
    }
    // A design held at PLACED can go on to ROUTE, which reads PLACED. A request for PLACE is
    // refused, because that stage reads PLANNED.
    if (target != m_output_ss)
    {
        fit2_debug_printf(2, "Cannot move KHD design from \"%s\" to \"%s\" snapshot: the stage does not read the "
                             "held snapshot",
                          m_output_ss.c_str(), target.c_str());
        return false;
    }
    fit2_debug_printf(2, "Moving KHD design to \"%s\" snapshot", target.c_str());
    FIT2_ENV *env = FIT2_ENV::exists(nullptr) ? FIT2_ENV::get(nullptr) : nullptr;
    const std::string stage_name = env != nullptr ? env->stage_name(stage) : std::string("none");
    bool ok = move_design_to_snapshot(target, get_output_snapshot(stage), stage_name);
    KHD_SNAPSHOT checked = target;
    // The check runs even after a failed move, and a failure of either fails the load. m_input_ss
    // changes only when both succeed.
    if (!m_khd_design->get_db_utils().check_design(checked))
        ok = false;
    if (ok)
        m_input_ss = checked;
    KHD_DEBUG::dump_design_partition_stat(*m_khd_design);
    return ok;
}

bool FIT2_DATABASE_EXPERT_KDB::move_design_to_snapshot(KHD_SNAPSHOT input, KHD_SNAPSHOT output,
                                                       const std::string &stage_name)
{
    // This must come before the next line, which replaces the held snapshot with the new output.
    MSG_ASSERT(k_module, input == m_output_ss);
    m_output_ss = output;
    if (m_khd_design == nullptr)
        MSG_INTERNAL_ERROR::report("m_khd_design", k_module, __FILE__, __LINE__);
    const bool rr = RAPID_RECOMPILE_OP::is_recompile_requested_for_any_partition();
    // When routing and retiming can both be skipped for all partitions, the modifiable partitions
    // are pointed back at their synthesized state before the current snapshot is set.
    if (RAPID_RECOMPILE_OP::is_user_rapid_recompile_flow() &&
        RAPID_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(SNAP::ROUTED) &&
        RAPID_RECOMPILE_OP::can_skip_fitter_stage_for_all_partitions(SNAP::RETIMED))
    {
        for (KHD_PARTITION &partition : m_khd_design->get_partitions())
        {
            if (!partition.has_netlist() || !partition.get_netlist().is_modifiable())
                continue;
            KDB_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
            KDB_PATH path = state->get_path();
            path.set_snapshot(KHD_SNAPSHOT(SNAP::SYNTHESIZED).to_string());
            KDB_PATH latest = path;
            // The iteration is cleared in a copy so that the service can fill it in. Just the
            // iteration found is carried back, and the rest of the path stays as set above.
            latest.set_iteration(std::string());
            path.set_iteration(m_khd_design->get_kdb_service().complete_path(latest, 5).get_iteration());
            state->set_path(path);
        }
    }
    KHD_DATABASE_UTILS &utils = m_khd_design->get_db_utils();
    if (!utils.set_current_snapshot(output, false, rr))
        return false;
    utils.run_setup_script(m_facade, stage_name);
    utils.mark_hard_routing_constraints();
    // Rapid recompile runs here only for a design that is already routed or later, so a move from
    // PLACED to ROUTE skips it. Its result is dropped, while in first_load a failure ends the
    // load.
    if (input >= KHD_SNAPSHOT(SNAP::ROUTED) && rr)
        (void)RAPID_RECOMPILE_OP::run_rapid_recompile(input);
    (void)initialize_tdb(output);
    return true;
}
