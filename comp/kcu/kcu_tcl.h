#pragma once
// The tool framework's Tcl package "::korvane::kcu" 1.0 with its one command
// "kcu_report_framework", which a flow script calls to prepare a tool's
// report folder before an application runs (-prepare) and to finish and write
// that application's report afterwards (-commit).
#include "korvane_export.h"
#include "scriptbind/scriptbind.h"

struct Tcl_Interp;
struct Tcl_Obj;

constexpr const char *KCU_PACKAGE_NAME = "::korvane::kcu";
constexpr const char *KCU_PACKAGE_VERSION = "1.0";

// The command record, then a record of zeros.
KCU_API extern const STCL_CALLBACK kcu_kcu_command_table[2];

// Registers the command with the binding layer's current interpreter and
// provides the package there; answers the Tcl code of providing it.
KCU_API int kcu_kcu_register_tcl();
KCU_API void kcu_kcu_unregister_tcl();

KCU_API int kcu_report_framework_command(void *client_data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

extern "C" {
KCU_API int Kcu_Init(Tcl_Interp *interp);
KCU_API int Kcu_Unload(Tcl_Interp *interp, int flags);
}
