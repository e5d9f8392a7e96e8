// The commands that open, commit, question and close the fitter netlist:
// create_fitter_netlist is the one door into the stage machine; the others
// commit a stage, write the final report, reload the user constraints and end
// the run.
#include <sstream>
#include <string>

#include <tcl.h>

#include "cmp_facade.h"
#include "fit2_commands.h"
#include "fit2_database_expert.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "fit2_rapid_recompile.h"
#include "fit2_tcl.h"
#include "placeroute/fdrgn_engine.h"
#include "programshell/programshell_errors.h"
#include "runtimeinfo/runtimeinfo.h"
#include "stagereports/stagereports.h"
#include "switchreader/switchreader.h"
#include "workspacectl/workspacectl.h"

namespace
{
using fit2::k_module;
constexpr const char *k_no_project = "ERROR: You must open a project before you can use this command.";
constexpr const char *k_no_revision = "ERROR: Unable to find active revision. Specify an active revision name using "
                                      "\"set_current_revision <revision name>\".";

// "on" true, "off" false, empty keeps the default; anything else is refused.
bool read_on_off(const char *value, bool &out)
{
    // An empty or missing value succeeds without touching out, so the caller must store its
    // default there beforehand. It also means that a refused value is never null, which lets
    // callers put it straight into their error text.
    if (value == nullptr || value[0] == '\0')
        return true;
    const std::string text = value;
    if (text == "on")
        out = true;
    else if (text == "off")
        out = false;
    else
        return false;
    return true;
}

// Cleans up after a failed load or start. A first call tears the whole environment down, so the
// next attempt starts from nothing; a later call keeps the environment but marks it not ok. After
// a first call, pointers to the environment are no longer valid.
bool failed_create(Tcl_Interp *interp, bool first_call)
{
    // The general message is posted only when no error has been recorded yet, so that it does not
    // pile up on a more precise one.
    if (!kexe_found_errors())
        fit2_post_message(new_EFIT2_COULD_NOT_CREATE_FITTER_NETLIST());
    if (first_call)
    {
        fit2_shutdown_fitter_environment();
        MSG_ASSERT(k_module, !FIT2_ENV::exists(nullptr));
    }
    else if (FIT2_ENV::exists(nullptr))
    {
        FIT2_ENV::get(nullptr)->set_ok(false);
    }
    (void)interp;
    return false;
}
} // namespace

// Turns the command's words into FIT2_CREATE_ARGS and, as its last step, moves the environment to
// the requested stage. With done set, the command has been answered and out is not to be used.
// Errors are left in the interpreter.
int fit2_parse_create_fitter_netlist_args(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], FIT2_ENV &env,
                                          FIT2_CREATE_ARGS &out, bool &done)
{
    STCL_ARGS args(interp);
    done = false;
    const int code = fit2_parse_arguments(FIT2_COMMAND_INDEX_create_fitter_netlist, args, done, objc, objv);
    if (code != TCL_OK || done)
        return code;
    // Both a project and an active revision are required before any option is interpreted.
    const std::shared_ptr<PJC_PROJECT> project = PJC_PROJECT::get_current_project();
    if (project == nullptr)
        return stcl_error_msg_impl(interp, k_no_project);
    if (project->get_active_revision() == nullptr)
        return stcl_error_msg_impl(interp, k_no_revision);

    // Stage NONE marks an environment that no call has advanced yet. It has to be read before
    // set_stage at the end changes it.
    const bool first_call = env.get_stage() == FIT2_ENV::NONE;
    const char *part = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_PART);
    out.part = part != nullptr ? part : "";
    const char *seed = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_SEED);
    // An absent or empty seed leaves out.seed unset, which differs from a seed of 0: only a set
    // one is handed to the engine.
    if (seed != nullptr && seed[0] != '\0')
    {
        // A text that is no number reads as 0.
        std::istringstream in(seed);
        // Leading digits are enough, so "42abc" reads as 42, while "abc" or a number too large for
        // unsigned gives 0.
        unsigned value = 0;
        if (!(in >> value))
            value = 0;
        out.seed = value;
    }
    out.pdp_mode = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_PDP_MODE);
    // Settings files are read by default on the first call only. The option can turn that off, but
    // turning it on later is refused further down.
    out.read_settings_files = first_call;
    const char *rsf = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_READ_SETTINGS_FILES);
    if (!read_on_off(rsf, out.read_settings_files))
    {
        return stcl_error_msg_impl(
            interp,
            (std::string("ERROR: Invalid value for read_settings_files (must be \"on\" or \"off\"): ") + rsf).c_str());
    }
    const char *stage = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_STAGE);
    // Without the option the stage is PLAN. An option given with empty text is different: ok stays
    // false and it is refused as an invalid stage.
    out.stage = FIT2_ENV::PLAN;
    if (stage != nullptr)
    {
        bool ok = false;
        out.stage = stage[0] != '\0' ? env.parse_stage_name(stage, &ok) : FIT2_ENV::NONE;
        if (!ok)
        {
            return stcl_error_msg_impl(interp, (std::string("ERROR: invalid stage '") + stage +
                                                "' (must be 'plan', 'early_place', 'late_place', 'place', "
                                                "'global_route', 'route', 'finalize').")
                                                   .c_str());
        }
    }
    const char *snapshot = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_SNAPSHOT);
    // Presence is kept apart from the text, because an empty snapshot name is refused later while
    // an absent one means a plain load.
    out.has_snapshot = snapshot != nullptr;
    out.snapshot = snapshot != nullptr ? snapshot : "";
    const char *eco = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_ECO);
    out.eco = eco != nullptr ? eco : "";
    out.recompile = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_RECOMPILE);
    out.incremental = args.get_no_arg_option(FIT2_AUTO_ARGUMENT_FITTER_INCREMENTAL_OP);

    bool place_fixup = false;
    bool hold_fixup = false;
    bool new_routing = false;
    const char *post_route = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_POST_ROUTE);
    // The post-route value counts only when neither an ECO nor a recompile was asked for. Unknown
    // values set none of the three flags and are passed over silently.
    if (post_route != nullptr && eco == nullptr && !out.recompile)
    {
        const std::string value = post_route;
        place_fixup = value == "place_fixup";
        // All three spellings select the hold fixup; only "hold_fixup_on_new_routing" also adds
        // the option to use the last route snapshot.
        hold_fixup = value == "hold_fixup" || value == "route_fixup" || value == "hold_fixup_on_new_routing";
        new_routing = value == "hold_fixup_on_new_routing";
    }
    // The rapid-recompile argument as a list: the ECO value is one element,
    // so whatever it holds adds no options.
    if ((out.recompile && eco == nullptr) || (!out.recompile && (eco != nullptr || place_fixup || hold_fixup)))
    {
        Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
        Tcl_IncrRefCount(list);
        auto append = [&](const std::string &word) {
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
        };
        // The stage always comes first, empty if it was not given. Stage "plan" with the ECO value
        // "a b" gives: plan -eco {a b}
        append(stage != nullptr ? stage : "");
        if (eco != nullptr)
        {
            fit2_debug_printf(MSG_D_LEVEL_2, "Creating TCL Fitter netlist for ECO compile");
            append("-eco");
            append(eco);
        }
        else if (place_fixup)
        {
            fit2_debug_printf(MSG_D_LEVEL_2, "Creating TCL Fitter netlist for Place Fixup compile");
            append("-place_fixup");
        }
        else if (hold_fixup)
        {
            fit2_debug_printf(MSG_D_LEVEL_2, "Creating TCL Fitter netlist for Hold Fixup compile");
            append("-hold_fixup");
            if (new_routing)
                append("-use_last_route_snapshot");
        }
        // The string belongs to the list object, so the list is released only after the parser has
        // returned.
        FIT2_RAPID_RECOMPILE::parse_recompile_argument(Tcl_GetString(list));
        Tcl_DecrRefCount(list);
    }
    // A part given without a stage passes this test, because the stage then defaults to PLAN.
    if (!out.part.empty() && out.stage != FIT2_ENV::PLAN)
        return stcl_error_msg_impl(interp, "ERROR: Can only set part during the planning stage");
    if (out.read_settings_files && !first_call)
        return stcl_error_msg_impl(interp, "ERROR: Can only read KSF on intial call to create_netlist");
    // The stage moves only after the option checks have passed, so a bad option leaves the
    // environment at its earlier stage.
    if (!env.set_stage(interp, out.stage))
        return TCL_ERROR;
    return TCL_OK;
}

// Ends the run from any state; the environment need not exist.
void fit2_shutdown_fitter_environment()
{
    // The engine goes first, while the database and environment are still there, then the design
    // is unloaded, and the environment that holds the database is destroyed last.
    fdrgn_shutdown_fitter();
    if (FIT2_ENV::exists(nullptr))
        FIT2_ENV::get(nullptr)->get_db()->unload();
    FIT2_ENV::destroy();
}

// Opens the netlist or moves it to another stage. Parsing sets the stage, the database loads the
// design, and on a first call the engine is started as well. The environment created here outlives
// a refused parse, so other commands must expect one without a design.
int fit2_tcl_create_fitter_netlist(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    GEN_PROFILER profile(k_module, "fit2_create_fitter_netlist", "Fitter - Other");
    FIT2_ENV *env = FIT2_ENV::exists(nullptr) ? FIT2_ENV::get(nullptr) : FIT2_ENV::create();
    // Taken before parsing, which changes the stage; read afterwards, a first call would look like
    // a later one.
    const bool first_call = env->get_stage() == FIT2_ENV::NONE;
    FIT2_CREATE_ARGS args;
    bool done = false;
    const int code = fit2_parse_create_fitter_netlist_args(interp, objc, objv, *env, args, done);
    if (code != TCL_OK || done)
        return code;

    // A design that cannot be loaded (a revision the project database cannot
    // hold, a file that cannot be read) answers the errors posted on the way.
    const MSG_ERROR_MARK posted;
    // The database and engine take the seed by pointer or not at all: a null pointer says that the
    // user gave none.
    unsigned seed = args.seed.value_or(0);
    unsigned *seed_ptr = args.seed ? &seed : nullptr;
    bool ok = false;
    // Without a snapshot the incremental flag fills the fifth load argument. With one, that
    // argument comes from the snapshot mapping instead.
    if (!args.has_snapshot)
    {
        ok = env->get_db()->load(args.stage, args.part, seed_ptr, args.read_settings_files, args.incremental,
                                 args.pdp_mode);
    }
    else
    {
        bool known = false;
        // An empty name skips the lookup, so known stays false and the name is refused like an
        // unknown one.
        std::pair<FIT2_ENV::STAGE, bool> mapped =
            args.snapshot.empty() ? std::pair<FIT2_ENV::STAGE, bool>{FIT2_ENV::NONE, false}
                                  : env->get_stage_to_load_from_snapshot_name(args.snapshot, &known);
        if (!known)
        {
            // A later call shuts down as a failed first call does, so the
            // next create_fitter_netlist starts a clean run.
            stcl_error_msg_impl(interp, "Invalid snapshot name");
            fit2_post_message(new_EFIT2_COULD_NOT_CREATE_FITTER_NETLIST());
            env->set_ok(false);
            // This destroys the object env points to, so nothing may use env after it.
            fit2_shutdown_fitter_environment();
            return TCL_ERROR;
        }
        bool own_output = mapped.second;
        // If the snapshot maps to PLACE while ROUTE was requested, own_output becomes true
        // whatever the mapping said.
        if (mapped.first != args.stage)
        {
            fit2_debug_printf(MSG_D_LEVEL_2, "FITTER ECO MODE due to stage=%d, snapshot=%s",
                              static_cast<int>(mapped.first), args.snapshot.c_str());
            own_output = true;
        }
        ok = env->get_db()->load(args.stage, args.part, seed_ptr, args.read_settings_files, own_output,
                                 args.pdp_mode);
    }

    // Engine start, seed and user constraints belong to the first call. Later calls reuse the
    // running engine and only load the database.
    if (first_call)
    {
        if (ok)
        {
            // The seed is set after the engine has started, and each step runs only if the one
            // before it succeeded.
            ok = fdrgn_initialize_fitter(env->get_facade());
            if (ok && seed_ptr != nullptr)
                fdrgn_set_seed(*seed_ptr);
        }
        // Constraints are left out for the finalize stage, for a hold fixup and when use_fitx_flow
        // is on. A place fixup also leaves them out unless its own switch is turned off.
        bool constraints = args.stage != FIT2_ENV::FINALIZE && !FIT2_RAPID_RECOMPILE::is_recompile_hold_fixup_flow() &&
                           !cfg_is_on("use_fitx_flow", false);
        if (FIT2_RAPID_RECOMPILE::is_recompile_place_fixup_flow() && cfg_is_on("fit_prf_dont_reset_tbff_settings", true))
            constraints = false;
        if (ok)
        {
            std::string why;
            // The package is required only after the constraints call succeeded. If that call
            // fails, why stays empty and the debug line carries no reason.
            ok = fdrgn_load_user_constraints(constraints) && stcl_require_tcl_package("iofitpkg", "", &why);
            if (!ok)
                fit2_debug_printf(MSG_D_LEVEL_2, "Fitter start failed: %s", why.c_str());
        }
    }
    if (ok)
    {
        MSG_ASSERT(k_module, FIT2_ENV::exists(nullptr));
        return TCL_OK;
    }
    // Cleanup comes before the answer, so a general message it posts falls after the mark and can
    // be part of the Tcl error.
    failed_create(interp, first_call);
    return stcl_posted_error(interp, posted, std::string());
}

// Writes the current stage to the project database and reloads the report. Without the KHD flag it
// succeeds without committing anything.
int fit2_tcl_commit_fitter_netlist(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    FIT2_PARSE_OR_RETURN(commit_fitter_netlist, args);
    GEN_PROFILER profile(k_module, "fit2_commit_fitter_netlist", "Fitter - Other");
    FIT2_ENV *env = FIT2_ENV::get(interp);
    if (env == nullptr)
        return TCL_ERROR;
    // This happens before the KHD test, so a skipped commit still updates the facade. Each call
    // overwrites the setting: leaving the option out turns it off.
    if (env->get_facade() != nullptr)
        env->get_facade()->set_prefit_flow(args.get_no_arg_option(FIT2_AUTO_ARGUMENT_DO_PREFIT_FLOW));
    if (!args.get_no_arg_option(FIT2_AUTO_ARGUMENT_KHD))
    {
        fit2_debug_printf(MSG_D_LEVEL_2, "Called commit_fitter_netlist in %s mode, but KHD is on; skipping", "KIC");
        return TCL_OK;
    }
    fit2_debug_printf(MSG_D_LEVEL_2, "Called commit_fitter_netlist in %s mode, and KHD is on; committing", "KHD");
    bool write_settings_files = true;
    const char *wsf = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_WRITE_SETTINGS_FILES);
    if (!read_on_off(wsf, write_settings_files))
    {
        return stcl_error_msg_impl(
            interp,
            (std::string("ERROR: Invalid value for write_settings_files (must be \"on\" or \"off\"): ") + wsf).c_str());
    }
    // A run marked not ok is still handed to commit, with ok false. The second argument is true
    // only for a good run at the finalize stage.
    const bool ok = env->get_ok();
    // An environment whose first create_fitter_netlist was refused holds no
    // design: there is nothing to commit.
    const bool committed =
        env->get_facade() != nullptr &&
        env->get_db()->commit(ok, ok && env->get_stage() == FIT2_ENV::FINALIZE, write_settings_files);
    frpt_reload_report(fit2_app_name());
    if (!committed)
    {
        // A failed commit stays on record: later commits and the final report see the environment
        // as not ok.
        env->set_ok(false);
        return stcl_error_msg_impl(interp, "ERROR: Unable to commit the fitter netlist.");
    }
    return TCL_OK;
}

// Ends the run. Calling it without an environment is an error, so a script can ask
// fitter_netlist_exists first.
int fit2_tcl_delete_fitter_netlist(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    FIT2_PARSE_OR_RETURN(delete_fitter_netlist, args);
    GEN_PROFILER profile(k_module, "fit2_delete_fitter_netlist", "Fitter - Other");
    fit2_debug_printf(MSG_D_LEVEL_2, "FIT2_TCL : delete_fitter_netlist");
    if (!FIT2_ENV::exists(interp))
        return TCL_ERROR;
    // The periphery placer is unloaded while the environment still exists. The query runs only if
    // its package is present, and a failed query counts as not loaded.
    int loaded = 0;
    if (stcl_package_exists("iofitpkg") && stcl_run_internal_tcl_cmd_get_int_result("periph_placer_loaded", loaded) &&
        loaded != 0)
    {
        stcl_run_internal_tcl_cmd("unload_periph_placer");
    }
    fit2_shutdown_fitter_environment();
    // Clears what the internal commands left in the interpreter, so the command answers with an
    // empty result.
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int fit2_tcl_fitter_netlist_exists(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = fit2_parse_arguments(FIT2_COMMAND_INDEX_fitter_netlist_exists, args, done, objc, objv);
    // Only an answered call returns early. A failed parse goes on, sets the result to 0 and
    // returns its error code.
    if (done)
        return code;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(code == TCL_OK && FIT2_ENV::exists(nullptr) ? 1 : 0));
    return code;
}

int fit2_tcl_import_fitter_constraints(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    FIT2_PARSE_OR_RETURN(import_fitter_constraints, args);
    // Constraints can be reloaded only in the planning stage. They are loaded with true here,
    // whereas create_fitter_netlist may pass false.
    if (!FIT2_ENV::exists(nullptr) || FIT2_ENV::get(nullptr)->get_stage() != FIT2_ENV::PLAN)
        return TCL_ERROR;
    return fdrgn_load_user_constraints(true) ? TCL_OK : TCL_ERROR;
}

// Runs the engine's final check and then writes the report. The check comes before the test for a
// loaded design, so it takes place even when no report can follow.
int fit2_tcl_write_fitter_report(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    FIT2_PARSE_OR_RETURN(write_fitter_report, args);
    GEN_PROFILER profile(k_module, "fit2_write_fitter_report", "Reports");
    FIT2_ENV *env = FIT2_ENV::get(interp);
    if (env == nullptr)
        return TCL_ERROR;
    const bool ok = env->get_ok();
    const FIT2_ENV::STAGE stage = env->get_stage();
    const bool gr_after_early_place = cfg_is_on("gr_after_early_place", false);
    {
        GEN_PROFILER check(k_module, "l_fit2_check_and_report");
        // The comparison relies on the stages being numbered in flow order. With
        // gr_after_early_place on, the second argument is false at every stage.
        fdrgn_check_and_report(ok, !gr_after_early_place && stage >= FIT2_ENV::PLACE);
    }
    // Without a loaded design there is no report to write. The errors posted
    // on the way (a file that could not be written, named) are the command's
    // Tcl error.
    const MSG_ERROR_MARK posted;
    // The mark above is set after the check, so it separates errors of the writing from those the
    // check posted.
    if (env->get_facade() == nullptr || !env->get_db()->write_fitter_report())
    {
        fit2_post_message(new_EFIT2_FAILED_TO_WRITE_FIT_REPORT());
        return stcl_posted_error(interp, posted, std::string());
    }
    frpt_reload_report(fit2_app_name());
    return TCL_OK;
}
