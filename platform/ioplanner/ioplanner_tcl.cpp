// The periphery placer's Tcl package "iofitpkg": whether the placer is loaded
// (after a plan) and its unload.
#include <tcl.h>

#include "ioplanner/ioplanner.h"
#include "scriptbind/scriptbind.h"

namespace
{
int periph_placer_loaded_cmd(void *, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    // The flag goes out as the integer 1 or 0, which a script reads as "1" or "0".
    Tcl_SetObjResult(interp, Tcl_NewIntObj(PCC_PERIPH_FLOW::is_loaded() ? 1 : 0));
    return TCL_OK;
}

int unload_periph_placer_cmd(void *, Tcl_Interp *interp, int, Tcl_Obj *const[])
{
    PCC_PERIPH_FLOW::unload();
    // Leaves the command's result empty.
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The constant exists for its initialiser, which registers the setup function during static
// initialisation.
const bool s_registered = [] {
    stcl_add_platform_command_setup(&pcc_provide_tcl_package);
    return true;
}();
} // namespace

int pcc_provide_tcl_package(Tcl_Interp *interp)
{
    // The commands are created before the package is announced, so a successful "package require"
    // finds them in place.
    Tcl_CreateObjCommand(interp, "::periph_placer_loaded", periph_placer_loaded_cmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "::unload_periph_placer", unload_periph_placer_cmd, nullptr, nullptr);
    return Tcl_PkgProvideEx(interp, "iofitpkg", "1.0", nullptr) == TCL_OK ? 0 : 1;
}
