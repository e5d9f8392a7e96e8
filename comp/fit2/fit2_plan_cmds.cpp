// The plan stage: fit_plan places the periphery, commits the planned
// snapshot, writes the stage's report and runs its design-rule check;
// fit_blueprint_init enters plan for interactive planning.
#include <string>

#include <tcl.h>

#include "cmp_facade.h"
#include "fit2_commands.h"
#include "fit2_database_expert.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "fit2_rapid_recompile.h"
#include "fit2_stage_reports.h"
#include "fit2_tcl.h"
#include "flownames/flownames.h"
#include "ioplanner/ioplanner.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "netlistcore/netlistcore.h"
#include "placeroute/fdrgn_engine.h"
#include "runtimeinfo/runtimeinfo.h"
#include "stagehooks/stagehooks.h"
#include "stagereports/stagereports.h"
#include "stagereports/stagereports_split.h"

namespace
{
using fit2::k_module;

// Both the start and the end of the facade stage take their name from here, so the two calls name
// the same stage.
std::string plan_stage_name()
{
    return fstr_get_app_name(FSTR_FLOW_APP_NAME_FIT_PLAN);
}

// Common exit of fit_plan for failures up to and including the planning call. The environment is
// marked not ok and the report is reloaded after the message is posted. A placement that fails
// later takes another path, with its own Tcl error text.
int plan_failed(Tcl_Interp *interp, FIT2_ENV *env)
{
    env->set_ok(false);
    fit2_post_message(new_EFIT2_COULD_NOT_INITIALIZE_FLOORPLAN_STAGE());
    frpt_reload_report(fit2_app_name());
    return TCL_ERROR;
}
} // namespace

// Walks the partitions of the design with the empty name. Without that design there is nothing to
// delete and the call returns quietly.
void fit2_delete_fib_assignments()
{
    if (!KHD_ROOT::get().has_design(""))
        return;
    for (KHD_PARTITION &partition : KHD_ROOT::get().get_design("").get_partitions())
    {
        // A partition without a netlist, or with one that may not be modified, keeps its
        // assignments; the first test guards the get_netlist call in the second.
        if (partition.has_netlist() && partition.get_netlist().is_modifiable())
            FIT2_RAPID_RECOMPILE::delete_all_fib_assignments(partition.get_hdb());
    }
}

// Loads the netlist, processes the design, plans, commits, reports and checks, in that order. Two
// flags steer the middle: planned false stops at once, while placed false still goes through the
// snapshot, the commit and finalize before the command fails.
int fit2_tcl_fit_plan(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_plan", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_plan, args);
    const bool force_commit = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FORCE_COMMIT);
    const int64_t start = gen_get_current_time_seconds();

    // The split message report is dropped only when the recompile script answers with a non-zero
    // integer. An answer that is no integer leaves split true, and the null interpreter keeps the
    // conversion from replacing the result with an error.
    bool split = true;
    if (args.get_no_arg_option(FIT2_AUTO_ARGUMENT_RECOMPILE))
    {
        // A failing ECO script is this command's error, not the process's.
        if (Tcl_EvalEx(interp, "load_package eco_advanced; eco tried_rapid_recompile_fitter_flow", -1, 0) != TCL_OK)
            return TCL_ERROR;
        int tried = 0;
        if (Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &tried) == TCL_OK && tried != 0)
            split = false;
    }
    if (split)
        frpt_create_split_fit_message_report("plan");

    int code = TCL_OK;
    // False means the command ends here, with whatever the call put into code as its result.
    if (!fit2_run_create_fitter_netlist(interp, "plan", args, code))
        return code;
    FIT2_ENV *env = FIT2_ENV::get(nullptr);
    MSG_ASSERT(k_module, env != nullptr);

    fit2_start_facade_stage(env->get_facade(), plan_stage_name());
    FITTER::FFV::PLAN_PERIPH_PLACE_STAGE &stage = FITTER::FFV::PLAN_PERIPH_PLACE_STAGE::get_instance();
    stage.initialize();
    // The outcome is kept and tested after the fib assignments are deleted, so they go whether or
    // not processing succeeded.
    const bool processed = fdrgn_process_design_without_device();
    fit2_delete_fib_assignments();
    if (!processed)
        return plan_failed(interp, env);

    // Both start true so that a stage every partition can skip continues below as planned and
    // placed.
    bool planned = true;
    bool placed = true;
    if (!FIT2_RAPID_RECOMPILE::can_skip_current_fitter_stage_for_all_partitions())
    {
        if (!PCC_PERIPH_FLOW::pre_plan_blueprint_flow() || !fdrgn_load_user_constraints(true))
            return plan_failed(interp, env);
        PCC_PERIPH_FLOW::plan(planned, placed);
    }
    if (!planned)
        return plan_failed(interp, env);

    stage.collect_post_periph_plan_hints(placed);
    // Post-plan operations need a full placement, and their result replaces placed, so a failure
    // in them is handled like a failed placement.
    if (placed)
    {
        fit2_debug_printf(MSG_D_LEVEL_2, "All periphery cells are placed; running U2B2 and other post-plan ops");
        // The panel reads the fitter's design; without one it has nothing.
        if (KHD_ROOT::get().has_design("") && env->get_facade() != nullptr)
            fit2_collect_dangling_pr_ports(env->get_facade());
        placed = fdrgn_post_plan_ops(force_commit);
    }
    const bool written = fdrgn_write_intermediate_snapshot();
    // A failed placement is committed too, and the trailing test keeps it failed even if the
    // commit succeeds. The commit is left out only when all is placed, no commit is forced and no
    // snapshot was written.
    if (!placed || force_commit || written)
        placed = fit2_commit_result(interp, placed) == TCL_OK && placed;
    stage.finalize(placed);
    if (!placed)
    {
        stcl_error_msg_impl(interp, "ERROR: An error occurred during automatic periphery placement");
        frpt_reload_report(fit2_app_name());
        return TCL_ERROR;
    }
    // Created before the write and the message below, because stcl_posted_error is given this mark
    // on failure.
    const MSG_ERROR_MARK posted;
    if (!env->get_db()->write_per_stage_report(FIT2_ENV::PLAN))
    {
        fit2_post_message(new_EFIT2_FAILED_TO_WRITE_FIT_REPORT_FOR_STAGE("plan"));
        return stcl_posted_error(interp, posted, std::string());
    }
    frpt_reload_report(fit2_app_name());
    bool outcome = fit2_run_drc(interp, "plan");
    // Errors counted in the default message report fail the command even when the rule check
    // itself passed.
    if (outcome && msg_count_errors_in_report(msg_get_default_report()) > 0)
        outcome = false;
    fit2_end_facade_stage(env->get_facade(), plan_stage_name(), outcome);
    // A clock set back during the run would give a negative time: a start of 100 and an end of 95
    // is reported as 0.
    const int64_t elapsed = std::max<int64_t>(0, gen_get_current_time_seconds() - start);
    fit2_post_message(new_IFIT2_PERIPHERY_PLACEMENT_END_INFO(gen_format_elapsed_time(elapsed)));
    return outcome ? TCL_OK : TCL_ERROR;
}

// Shares the netlist load and design processing with fit_plan, then calls blueprint_init in place
// of planning. It places, commits and checks nothing itself.
int fit2_tcl_fit_blueprint_init(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_fit_blueprint_init", "Fitter - Other");
    FIT2_PARSE_OR_RETURN(fit_blueprint_init, args);
    frpt_create_split_fit_message_report("plan");
    int code = TCL_OK;
    if (!fit2_run_create_fitter_netlist(interp, "plan", args, code))
        return code;
    FIT2_ENV *env = FIT2_ENV::get(nullptr);
    bool ok = fdrgn_process_design_without_device();
    // When every partition can skip the stage, ok keeps the result of the processing and the
    // command succeeds without blueprint_init.
    if (ok && !FIT2_RAPID_RECOMPILE::can_skip_current_fitter_stage_for_all_partitions())
        ok = PCC_PERIPH_FLOW::blueprint_init();
    if (!ok)
    {
        env->set_ok(false);
        fit2_post_message(new_EFIT2_COULD_NOT_INITIALIZE_FLOORPLAN_STAGE());
    }
    frpt_reload_report(fit2_app_name());
    return ok ? TCL_OK : TCL_ERROR;
}

int fit2_tcl_fit_in_plan_stage(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = fit2_parse_arguments(FIT2_COMMAND_INDEX_fit_in_plan_stage, args, done, objc, objv);
    if (code != TCL_OK || done)
        return code;
    // The existence test comes first, so a session without an environment answers 0 instead of
    // asking one for its stage.
    const bool at_plan = FIT2_ENV::exists(nullptr) && FIT2_ENV::get(nullptr)->get_stage() == FIT2_ENV::PLAN;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(at_plan ? 1 : 0));
    return code;
}
