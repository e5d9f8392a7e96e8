// The Tcl command that names the executable a plain Tcl shell stands for.
#include <tcl.h>

#include <string>

#include "flownames/flownames.h"
#include "scriptbind/scriptbind.h"

namespace
{
int module_executable_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc > 2)
        return stcl_error_msg_impl(interp, "wrong # args: should be \"::korvane::module_executable ?exe_name?\"");
    if (objc == 2)
    {
        const char *name = Tcl_GetString(objv[1]);
        // An empty name is told apart from an unknown one: it stores INVALID and so returns to the
        // program-name lookup, while an unknown name is refused before anything is stored.
        const FSTR_EXECUTABLE_ENUM exe = *name == '\0' ? FSTR_EXECUTABLE_INVALID : fstr_get_exe_enum_by_name(name);
        if (*name != '\0' && exe == FSTR_EXECUTABLE_INVALID)
            return stcl_error_msg_impl(interp, ("ERROR: No executable is named \"" + std::string(name) + "\".").c_str());
        fstr_set_module_enum(exe);
    }
    // Read back through the getter, so even after an empty name the answer is a tool's name if the
    // running program has that file name.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(fstr_get_exe_name(fstr_get_module_enum()), -1));
    return TCL_OK;
}

const STCL_CALLBACK k_commands[] = {
    {nullptr, "module_executable", module_executable_cmd},
    {nullptr, nullptr, nullptr},
};

// The initializer is there for its side effect, adding the setup function to the platform's list.
const bool s_registered = [] {
    stcl_add_platform_command_setup(&flownames_tcl_setup);
    return true;
}();
} // namespace

int flownames_tcl_setup(Tcl_Interp *interp)
{
    // The setup calls below take no interpreter, so the given one is made current for them and the
    // earlier one is put back, even when registration fails.
    Tcl_Interp *saved = stcl_get_interpreter();
    stcl_set_interpreter(interp);
    stcl_begin_package_setup("::korvane", "1.0", "kvplatform", "flownames", false);
    const bool ok = stcl_register_callbacks(k_commands);
    stcl_end_package_setup();
    stcl_set_interpreter(saved);
    return ok ? TCL_OK : TCL_ERROR;
}
