// The stage commands: init enters a stage through create_fitter_netlist, auto
// runs the stage driver, commit writes the stage's snapshot through
// commit_fitter_netlist -khd and closes the stage.
#include <cstdlib>
#include <string>
#include <strings.h>

#include <tcl.h>

#include "cmp_facade.h"
#include "delaymodels/delaymodels.h"
#include "fit2_commands.h"
#include "fit2_database_expert.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "fit2_rapid_recompile.h"
#include "fit2_tcl.h"
#include "fit2_timing_netlist.h"
#include "flownames/flownames.h"
#include "graphemulator/graphemulator.h"
#include "ioplanner/ioplanner.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "chipstate/chipstate.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "placeroute/fdrgn_engine.h"
#include "poolalloc/poolalloc_label.h"
#include "runtimeinfo/runtimeinfo.h"
#include "stagehooks/stagehooks.h"
#include "stagereports/stagereports.h"
#include "stagereports/stagereports_split.h"
#include "switchreader/switchreader.h"

namespace
{
using fit2::k_module;

using STAGE_OBJECT = FITTER::FFV::STAGE_BASE;

// What each engine stage has: its environment stage, facade stage and stage
// object (null for none).
struct STAGE_INFO
{
    FIT2_ENV::STAGE stage;
    const char *name;
    FSTR_FLOW_ENUM facade_flow; // FSTR_FLOW_INVALID: none
    STAGE_OBJECT *(*object)();
};

STAGE_OBJECT *place_object()
{
    return &FITTER::FFV::PLACE_STAGE::get_instance();
}
STAGE_OBJECT *route_object()
{
    return &FITTER::FFV::ROUTE_STAGE::get_instance();
}
STAGE_OBJECT *finalize_object()
{
    return &FITTER::FFV::FINALIZE_STAGE::get_instance();
}

constexpr STAGE_INFO k_place{FIT2_ENV::PLACE, "place", FSTR_FLOW_APP_NAME_FIT_PLACE, place_object};
constexpr STAGE_INFO k_global_route{FIT2_ENV::GLOBAL_ROUTE, "global_route", FSTR_FLOW_INVALID, nullptr};
constexpr STAGE_INFO k_route{FIT2_ENV::ROUTE, "route", FSTR_FLOW_APP_NAME_FIT_ROUTE, route_object};
constexpr STAGE_INFO k_retime{FIT2_ENV::RETIME, "retime", FSTR_FLOW_APP_NAME_FIT_RETIME, nullptr};
constexpr STAGE_INFO k_fastforward{FIT2_ENV::FASTFORWARD, "fastforward", FSTR_FLOW_APP_NAME_FIT_FASTFORWARD, nullptr};
constexpr STAGE_INFO k_finalize{FIT2_ENV::FINALIZE, "finalize", FSTR_FLOW_APP_NAME_FIT_FINALIZE, finalize_object};

// The last route run of this stage failed: its commit stores the snapshot as
// failed, since a routed snapshot must not hold unplaced atoms.
bool s_route_run_failed = false;

std::string facade_stage(const STAGE_INFO &info)
{
    return fstr_get_app_name(info.facade_flow);
}

void end_stage(FIT2_ENV *env, const STAGE_INFO &info, bool success)
{
    fit2_end_facade_stage(env->get_facade(), facade_stage(info), success);
}

int stage_init(const STAGE_INFO &info, FIT2_COMMAND_INDEX command, Tcl_Interp *interp, int objc,
               Tcl_Obj *const objv[])
{
    const std::string bin = std::string("fit2_fit_") + info.name + "_init";
    GEN_PROFILER profile(k_module, bin.c_str(), "Fitter - Other");
    if (info.stage == FIT2_ENV::FASTFORWARD)
        mem_set_executable_label("KFIT_Fast_Forward");
    STCL_ARGS args(interp);
    bool done = false;
    const int parsed = fit2_parse_arguments(command, args, done, objc, objv);
    if (parsed != TCL_OK || done)
        return parsed;
    frpt_create_split_fit_message_report(info.name);
    if (info.stage == FIT2_ENV::ROUTE)
        s_route_run_failed = false;
    int code = TCL_OK;
    if (!fit2_run_create_fitter_netlist(interp, info.name, args, code))
        return code;
    FIT2_ENV *env = FIT2_ENV::get(nullptr);
    MSG_ASSERT(k_module, env != nullptr);
    if (info.facade_flow != FSTR_FLOW_INVALID)
        fit2_start_facade_stage(env->get_facade(), facade_stage(info));
    bool checked = true;
    switch (info.stage)
    {
    case FIT2_ENV::PLACE:
        // A stale early-place snapshot that stays (its removal refused by
        // the database's lock, which posted why) fails the stage.
        checked = fit2_invalidate_early_place_snapshot(env);
        if (!checked)
            stcl_error_msg_impl(interp, "ERROR: Unable to remove the stale early-place snapshot.");
        else
            checked = fit2_check_all_periph_atoms_placed(interp, true);
        break;
    case FIT2_ENV::GLOBAL_ROUTE:
        // With global routing after early placement the design is not placed
        // yet; the stage goes on.
        if (!cfg_is_on("gr_after_early_place", false))
            checked = fit2_check_design_placed(interp, true);
        break;
    default:
        checked = fit2_check_design_placed(interp, true);
        break;
    }
    if (!checked)
        return TCL_ERROR;
    if (info.object != nullptr)
        info.object()->initialize();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int stage_auto(FIT2_ENV::STAGE stage, const char *name, bool (*engine)(), Tcl_Interp *interp)
{
    FIT2_ENV *env = FIT2_ENV::get(interp);
    if (env == nullptr || !env->ensure_stage(interp, stage))
        return TCL_ERROR;
    (void)name;
    const bool result = engine();
    frpt_reload_report(fit2_app_name());
    Tcl_SetObjResult(interp, Tcl_NewIntObj(result ? 1 : 0));
    return TCL_OK;
}

// The environment at the stage, else TCL_ERROR with the reason.
FIT2_ENV *env_at(Tcl_Interp *interp, FIT2_ENV::STAGE stage)
{
    FIT2_ENV *env = FIT2_ENV::get(interp);
    if (env == nullptr || !env->ensure_stage(interp, stage))
        return nullptr;
    return env;
}

bool env_var_is_one(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && strcasecmp(value, "1") == 0;
}
} // namespace

// ---- helpers
bool fit2_check_design_placed(Tcl_Interp *interp, bool set_error)
{
    FIT2_ENV *env = FIT2_ENV::get(nullptr);
    CDB_CHIP_DB_ENTRY *chip = env->get_chip_entry();
    CDB_ATOM_NETLIST *netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    MSG_ASSERT(k_module, netlist);
    int unplaced = 0;
    for (const CDB_ATOM_NODE *atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        // Black boxes and partition ports take no site.
        if (atom->is_blackbox() || atom->is_boundary_port())
            continue;
        if (atom->get_location_index() == -1)
            ++unplaced;
    }
    if (unplaced == 0)
    {
        fit2_debug_printf(MSG_D_LEVEL_2, "Design is fully placed; routing can proceed");
        return true;
    }
    fit2_debug_printf(MSG_D_LEVEL_2, "Design is not placed (%d atoms)", unplaced);
    if (set_error)
    {
        stcl_error_msg_impl(interp, "ERROR: The design has not been fully placed. Run \"fit_place\" or equivalent "
                                    "commands to place the design.");
    }
    return false;
}

bool fit2_check_all_periph_atoms_placed(Tcl_Interp *interp, bool set_error)
{
    GEN_PROFILER profile(k_module, "fit2_check_all_periph_atoms_placed", "Prefit - Other");
    if (PCC_PERIPH_FLOW::all_periphery_atoms_are_placed())
        return true;
    fit2_debug_printf(MSG_D_LEVEL_2, "Periphery is not placed");
    if (set_error)
    {
        stcl_error_msg_impl(interp, "ERROR: The periphery has not been fully placed. Run \"fit_plan\" or "
                                    "equivalent commands to place the periphery.");
    }
    return false;
}

bool fit2_invalidate_early_place_snapshot(FIT2_ENV *)
{
    static const bool s_cleanup = cfg_is_on("fit2_cleanup_early_place_snapshot", true);
    if (!s_cleanup || !KHD_ROOT::get().has_design(""))
        return true;
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    return design.get_db_utils().invalidate_stale_snapshot(KDB_PATH(design.get_flat_block_vlnv()),
                                                           KHD_SNAPSHOT(KHD_SNAPSHOT::EARLY_PLACED));
}

bool fit2_write_intermediate_snapshot(Tcl_Interp *interp)
{
    const bool written = fdrgn_write_intermediate_snapshot();
    if (!written)
    {
        Tcl_ResetResult(interp);
        Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
    }
    return written;
}

bool fit2_run_bsyn_post_route_fixup(Tcl_Interp *interp)
{
    const bool conditional = FIT2_RAPID_RECOMPILE::is_recompile_conditional_commit();
    const bool bsyn = FIT2_RAPID_RECOMPILE::is_recompile_place_fixup_bsyn();
    bool first = true;
    bool second = false;
    if (!bsyn)
    {
        FIT2_RAPID_RECOMPILE::parse_recompile_argument("route -place_fixup");
        first = false;
        second = true;
    }
    bool committed = false;
    bool result = false;
    bool again = false;
    do
    {
        bool commit_now = false;
        again = false;
        result = fdrgn_bsyn_post_route_fixup_iter(first, second, commit_now, again);
        if (!result)
            break;
        if (commit_now && conditional)
        {
            fit2_commit_result(interp, true);
            committed = true;
        }
        first = false;
        second = false;
    } while (again);
    (void)committed; // nothing to hand back to the database in this store
    return result;
}

// ---- init
#define FIT2_STAGE_INIT(NAME, INFO)                                                          \
    int fit2_tcl_fit_##NAME##_init(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) \
    {                                                                                        \
        return stage_init(INFO, FIT2_COMMAND_INDEX_fit_##NAME##_init, interp, objc, objv);    \
    }
FIT2_STAGE_INIT(place, k_place)
FIT2_STAGE_INIT(global_route, k_global_route)
FIT2_STAGE_INIT(route, k_route)
FIT2_STAGE_INIT(retime, k_retime)
FIT2_STAGE_INIT(fastforward, k_fastforward)
FIT2_STAGE_INIT(finalize, k_finalize)
#undef FIT2_STAGE_INIT

// ---- auto
int fit2_tcl_fit_place_auto(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_place_auto", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_place_auto, args);
    const char *post_place = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_POST_PLACE);
    const bool bsyn = post_place != nullptr && std::string(post_place) == "bsyn";
    return stage_auto(FIT2_ENV::PLACE, "place", bsyn ? fdrgn_post_place_operation : fdrgn_place, interp);
}

int fit2_tcl_fit_route_auto(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_route_auto", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_route_auto, args);
    FIT2_ENV *env = env_at(interp, FIT2_ENV::ROUTE);
    if (env == nullptr)
        return TCL_ERROR;
    const bool bsyn_flow = FIT2_RAPID_RECOMPILE::is_recompile_place_fixup_bsyn();
    bool result = bsyn_flow ? fit2_run_bsyn_post_route_fixup(interp) : fdrgn_route();
    if (env_var_is_one("FIT2_RUN_FIXUP_IN_ROUTE") && !bsyn_flow)
        result = result && fit2_run_bsyn_post_route_fixup(interp);
    s_route_run_failed = !result;
    frpt_reload_report(fit2_app_name());
    Tcl_SetObjResult(interp, Tcl_NewIntObj(result ? 1 : 0));
    return TCL_OK;
}

#define FIT2_STAGE_AUTO(NAME, STAGE, ENGINE)                                                  \
    int fit2_tcl_fit_##NAME##_auto(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) \
    {                                                                                         \
        GEN_PROFILER profile(k_module, "fit2_fit_" #NAME "_auto", "Fitter - Other");          \
        FIT2_PARSE_OR_RETURN(fit_##NAME##_auto, args);                                        \
        return stage_auto(STAGE, #NAME, ENGINE, interp);                                      \
    }
FIT2_STAGE_AUTO(global_route, FIT2_ENV::GLOBAL_ROUTE, fdrgn_global_route)
FIT2_STAGE_AUTO(retime, FIT2_ENV::RETIME, fdrgn_retime)
FIT2_STAGE_AUTO(fastforward, FIT2_ENV::FASTFORWARD, fdrgn_fastforward)
FIT2_STAGE_AUTO(finalize, FIT2_ENV::FINALIZE, fdrgn_finalize)
#undef FIT2_STAGE_AUTO

// ---- commit
int fit2_tcl_fit_place_commit(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_place_commit", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_place_commit, args);
    FIT2_ENV *env = FIT2_ENV::get(interp);
    if (env == nullptr)
        return TCL_ERROR;
    if (!env->ensure_stage(interp, FIT2_ENV::PLACE))
    {
        end_stage(env, k_place, false);
        return TCL_ERROR;
    }
    const bool fail = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FAIL);
    const bool force = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FORCE_COMMIT);
    if (fail && KHD_ROOT::get().has_design("") &&
        KHD_ROOT::get().get_design("").get_db_utils().get_current_snapshot() == KHD_SNAPSHOT::EARLY_PLACED)
    {
        env->set_ok(false);
        return TCL_ERROR;
    }
    if (!fail && !fit2_check_design_placed(interp, true))
    {
        end_stage(env, k_place, false);
        return TCL_ERROR;
    }
    int code = TCL_OK;
    if (force || fit2_write_intermediate_snapshot(interp) || fail)
    {
        if (!fail && cfg_is_on("khd_write_out_tdb_netlist_after_place", true))
            fdrgn_write_out_tdb_netlist(false, force);
        code = fit2_commit_result(interp, !fail);
    }
    place_object()->finalize(code == TCL_OK);
    bool check = true;
    if (!fail && code == TCL_OK)
        check = fit2_run_drc(interp, "place");
    end_stage(env, k_place, !fail && code == TCL_OK && check);
    return code;
}

int fit2_tcl_fit_route_commit(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_route_commit", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_route_commit, args);
    FIT2_ENV *env = env_at(interp, FIT2_ENV::ROUTE);
    if (env == nullptr)
        return TCL_ERROR;
    if (FIT2_RAPID_RECOMPILE::is_recompile_conditional_commit())
    {
        Tcl_ResetResult(interp);
        Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
        return TCL_OK;
    }
    const bool fail = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FAIL) || s_route_run_failed;
    const bool force = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FORCE_COMMIT);
    const bool router_fixup = cfg_is_on("korvane_compile_with_router_fixup", false);
    int code = TCL_OK;
    if (force || fit2_write_intermediate_snapshot(interp) || fail)
    {
        if (!fail && cfg_is_on("khd_write_out_tdb_netlist_after_route", router_fixup) &&
            !FIT2_RAPID_RECOMPILE::is_recompile_hold_fixup_flow())
        {
            fdrgn_write_out_tdb_netlist(false, force);
        }
        else
        {
            fit2_delete_timing_netlist_of("routed");
        }
        code = fit2_commit_result(interp, !fail);
    }
    route_object()->finalize(code == TCL_OK);
    end_stage(env, k_route, !fail && code == TCL_OK);
    return code;
}

int fit2_tcl_fit_retime_commit(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_retime_commit", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_retime_commit, args);
    FIT2_ENV *env = env_at(interp, FIT2_ENV::RETIME);
    if (env == nullptr)
        return TCL_ERROR;
    const bool fail = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FAIL);
    const bool force = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FORCE_COMMIT);
    if (!force && !fit2_write_intermediate_snapshot(interp) && !fail)
    {
        end_stage(env, k_retime, true);
        return TCL_OK;
    }
    if (!fail && cfg_is_on("khd_write_out_tdb_netlist_after_retime", false))
        fdrgn_write_out_tdb_netlist(false, force);
    else
        fit2_delete_timing_netlist_of("retimed");
    const int code = fit2_commit_result(interp, !fail);
    end_stage(env, k_retime, !fail && code == TCL_OK);
    return code;
}

int fit2_tcl_fit_fastforward_commit(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_fastforward_commit", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_fastforward_commit, args);
    FIT2_ENV *env = env_at(interp, FIT2_ENV::FASTFORWARD);
    if (env == nullptr)
        return TCL_ERROR;
    const bool fail = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FAIL);
    if (!fail && cfg_is_on("khd_write_out_tdb_netlist_after_ffc", true))
        fdrgn_write_out_tdb_netlist(false, true);
    const int code = fit2_commit_result(interp, !fail);
    end_stage(env, k_fastforward, !fail && code == TCL_OK);
    return code;
}

int fit2_tcl_fit_finalize_commit(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_finalize_commit", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_finalize_commit, args);
    FIT2_ENV *env = env_at(interp, FIT2_ENV::FINALIZE);
    if (env == nullptr)
        return TCL_ERROR;
    const bool fail = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FAIL);
    if (!fail && env->get_facade() != nullptr)
        fdrgn_write_out_tdb_netlist(false, true);
    FDI_TIMING_MODEL::fdi_allow_timing_model_unload(0, -1, 0, false, false);
    DYGR_KDL::EMULATOR::allow_unload(DMGR_UTILITY::get_current_device());
    const int code = fit2_commit_result(interp, !fail);
    finalize_object()->finalize(code == TCL_OK);
    bool check = true;
    if (!fail && code == TCL_OK)
        check = fit2_run_drc(interp, "finalize");
    end_stage(env, k_finalize, !fail && code == TCL_OK && check);
    return code;
}

int fit2_tcl_fit_global_route_commit(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_global_route_commit", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_global_route_commit, args);
    if (env_at(interp, FIT2_ENV::GLOBAL_ROUTE) == nullptr)
        return TCL_ERROR;
    return fit2_commit_result(interp, !args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FAIL));
}
