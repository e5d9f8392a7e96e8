// Commands whose work is not built yet: each parses its words like the
// finished ones (help included) and then answers that it is not available.
#include <string>

#include <tcl.h>

#include "fit2_tcl.h"

namespace
{
// Parses first, so wrong words give the usual parse error and help works normally. Only a
// well-formed call reaches the refusal, which is a Tcl error and therefore stops a script that
// does not catch it.
int not_available(FIT2_COMMAND_INDEX command, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = fit2_parse_arguments(command, args, done, objc, objv);
    // Help sets done with its own return code, which is passed on unchanged.
    if (code != TCL_OK || done)
        return code;
    // The name comes from the specification table, so fit_plan answers "ERROR: fit_plan is not
    // available yet".
    const std::string text =
        std::string("ERROR: ") + fit2_fitter_command_specs[command].name + " is not available yet";
    return stcl_error_msg_impl(interp, text.c_str());
}
} // namespace

// Defines the command function for NAME. The same word picks the command index, so each name needs
// a matching FIT2_COMMAND_INDEX_ entry or the file does not compile.
#define FIT2_PENDING(NAME)                                                                  \
    int fit2_tcl_##NAME(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])         \
    {                                                                                       \
        return not_available(FIT2_COMMAND_INDEX_##NAME, interp, objc, objv);                \
    }

// Each line defines one function with external linkage. A command that gets a real implementation
// in the same program must leave this list, since two definitions would clash at link time.
FIT2_PENDING(create_fitter_netlist)
FIT2_PENDING(commit_fitter_netlist)
FIT2_PENDING(write_fitter_report)
FIT2_PENDING(delete_fitter_netlist)
FIT2_PENDING(fit_plan)
FIT2_PENDING(fit_blueprint_init)
FIT2_PENDING(fit_in_plan_stage)
FIT2_PENDING(fit_in_place_stage)
FIT2_PENDING(fit_place)
FIT2_PENDING(fit_bsyn_unit)
FIT2_PENDING(fit_global_route)
FIT2_PENDING(fit_route)
FIT2_PENDING(fit_retime)
FIT2_PENDING(fit_fastforward)
FIT2_PENDING(fit_finalize)
FIT2_PENDING(fit_place_init)
FIT2_PENDING(fit_place_commit)
FIT2_PENDING(fit_global_route_init)
FIT2_PENDING(fit_route_init)
FIT2_PENDING(fit_global_route_commit)
FIT2_PENDING(fit_route_commit)
FIT2_PENDING(fit_retime_init)
FIT2_PENDING(fit_retime_commit)
FIT2_PENDING(fit_fastforward_init)
FIT2_PENDING(fit_fastforward_commit)
FIT2_PENDING(fit_finalize_init)
FIT2_PENDING(fit_finalize_commit)
FIT2_PENDING(fit_place_auto)
FIT2_PENDING(fit_global_route_auto)
FIT2_PENDING(fit_route_auto)
FIT2_PENDING(fit_retime_auto)
FIT2_PENDING(fit_fastforward_auto)
FIT2_PENDING(fit_finalize_auto)
FIT2_PENDING(fit_is_28nm)
FIT2_PENDING(fit_process_regtest_mode)
FIT2_PENDING(fitter_netlist_exists)
FIT2_PENDING(import_fitter_constraints)
FIT2_PENDING(is_flux_retimer_enabled_in_fitter_flow)
