/*
 * Evaluates a script at global scope in the binding layer's interpreter, or in a temporary one
 * deleted before returning.
 */
#include "programshell/programshell_eval.h"

#include <tcl.h>

#include "scriptbind/scriptbind.h"

bool kexe_evaluate_tcl_command(const std::string &script, std::string *result)
{
    Tcl_Interp *interp = stcl_get_interpreter();
    const bool own = interp == nullptr;
    if (own)
        interp = Tcl_CreateInterp();
    const int rc = Tcl_EvalEx(interp, script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL);
    // Copied before the deletion below, because the interpreter owns this text.
    if (result != nullptr)
        *result = Tcl_GetStringResult(interp);
    if (own)
        Tcl_DeleteInterp(interp);
    return rc == TCL_OK;
}
