#pragma once
// The fitter's Tcl package "::korvane::fitter" 1.0: its command table, the
// package entry points and the registration with the binding layer.
#include "fit2_tcl_args_auto.h"
#include "korvane_export.h"
#include "scriptbind/scriptbind.h"

struct Tcl_Interp;
struct Tcl_Obj;

constexpr const char *FIT2_PACKAGE_NAME = "::korvane::fitter";
constexpr const char *FIT2_PACKAGE_VERSION = "1.0";

// The 43 commands in table order, then a record of zeros.
FIT2_API extern const STCL_CALLBACK fit2_fitter_command_table[FIT2_COMMAND_COUNT + 1];

// Registers the commands in the binding layer's current interpreter, makes
// them callable by plain name from the global namespace too, and provides the
// package there; answers the Tcl code of providing it.
FIT2_API int fit2_fitter_register_tcl();
FIT2_API void fit2_fitter_unregister_tcl();

extern "C" {
FIT2_API int Fitter_Init(Tcl_Interp *interp);
FIT2_API int Fitter_Unload(Tcl_Interp *interp, int flags);
}

// The command handlers fit2_tcl_<command>.
#define FIT2_COMMAND(NAME, ROWS) int fit2_tcl_##NAME(void *client_data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
#include "fit2_tcl_args_auto.def"

// A handler's parse of its words: TCL_OK with done false when the handler
// goes on; otherwise the code to return.
int fit2_parse_arguments(FIT2_COMMAND_INDEX command, STCL_ARGS &args, bool &done, int objc, Tcl_Obj *const objv[]);
