#pragma once
// The fitter's netlist, stage and plan commands share these: the exported
// entry points for the fitter executable, the option reading of
// create_fitter_netlist, the shutdown of a run and the stage checks.
#include <optional>
#include <string>

#include "fit2_env.h"
#include "korvane_export.h"

struct Tcl_Interp;
struct Tcl_Obj;
class STCL_ARGS;
class CMP_FACADE;

// ---- entry points
// Enters a stage by evaluating create_fitter_netlist -stage <stage> with the
// caller's given options as one Tcl list (each value one word); code gets
// the command's Tcl code. True on TCL_OK (result reset).
FIT2_API bool fit2_run_create_fitter_netlist(Tcl_Interp *interp, const std::string &stage, const STCL_ARGS &args,
                                             int &code);
// Commits the stage result through "commit_fitter_netlist -khd"; the result
// is the integer 1 or 0 on success. Answers the Tcl code.
FIT2_API int fit2_commit_result(Tcl_Interp *interp, bool result);
// The default flow's design-rule check for the stage; only a boolean false
// result fails it.
FIT2_API bool fit2_run_drc(Tcl_Interp *interp, const std::string &stage);
// The internal command ran and its result is exactly "1".
FIT2_API bool fit2_run_internal_status_tcl_cmd(Tcl_Interp *interp, const std::string &command);
FIT2_API bool fit2_in_fitw_mode();

// ---- create_fitter_netlist
struct FIT2_CREATE_ARGS
{
    std::string part;
    std::optional<unsigned> seed;
    bool pdp_mode = false;
    bool read_settings_files = false;
    FIT2_ENV::STAGE stage = FIT2_ENV::PLAN;
    std::string snapshot;
    bool has_snapshot = false;
    std::string eco;
    bool recompile = false;
    bool incremental = false;
};
// Parses and checks the words against the open project and the stage
// machine (which it moves on); done is set when help was shown. Answers the
// Tcl code; on TCL_ERROR the reason is in the result.
FIT2_API int fit2_parse_create_fitter_netlist_args(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
                                                   FIT2_ENV &env, FIT2_CREATE_ARGS &out, bool &done);
// Stops the engine, unloads the design and destroys the environment.
FIT2_API void fit2_shutdown_fitter_environment();

// ---- stage helpers
FIT2_API bool fit2_check_design_placed(Tcl_Interp *interp, bool set_error);
FIT2_API bool fit2_check_all_periph_atoms_placed(Tcl_Interp *interp, bool set_error);
// Removes the early-place snapshot that the place stage makes stale; false
// when the database's lock refused the removal (its error is posted).
FIT2_API bool fit2_invalidate_early_place_snapshot(FIT2_ENV *env);
FIT2_API bool fit2_write_intermediate_snapshot(Tcl_Interp *interp);
FIT2_API bool fit2_run_bsyn_post_route_fixup(Tcl_Interp *interp);
FIT2_API void fit2_delete_fib_assignments();

// A facade stage is opened by a stage's init and closed by its commit. A
// stage left open by a failed step is closed here, before the next one
// starts: successful only when a good result was committed in it.
void fit2_start_facade_stage(CMP_FACADE *facade, const std::string &stage);
void fit2_end_facade_stage(CMP_FACADE *facade, const std::string &stage, bool success);
// Records that a good result was committed while the facade stage was open.
void fit2_note_good_commit(CMP_FACADE *facade);

// The fitter's application name, used for report reloads.
const char *fit2_app_name();

// A handler's parse of its words: returns from the handler unless the words
// were accepted and no help was shown.
#define FIT2_PARSE_OR_RETURN(NAME, args)                                                         \
    STCL_ARGS args(interp);                                                                      \
    do                                                                                           \
    {                                                                                            \
        bool done_ = false;                                                                      \
        const int code_ = fit2_parse_arguments(FIT2_COMMAND_INDEX_##NAME, args, done_, objc, objv); \
        if (code_ != TCL_OK || done_)                                                            \
            return code_;                                                                        \
    } while (0)
