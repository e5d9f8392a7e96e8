// The fitter's Tcl package: the command table, its entry points and its
// registration with the binding layer.
#include "fit2_tcl.h"

#include <tcl.h>

#include "fit2_commands.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "noticeboard/noticeboard.h"

namespace
{
using fit2::k_module;
bool s_exit_handler = false;

// A design still loaded when the shell exits is unloaded here, while the
// statics that its unload needs still exist.
void shut_down_at_exit(void *)
{
    if (FIT2_ENV::exists(nullptr))
        fit2_shutdown_fitter_environment();
}
} // namespace

const STCL_CALLBACK fit2_fitter_command_table[FIT2_COMMAND_COUNT + 1] = {
#define FIT2_COMMAND(NAME, ROWS) {nullptr, #NAME, fit2_tcl_##NAME},
#include "fit2_tcl_args_auto.def"
    {nullptr, nullptr, nullptr},
};

int fit2_parse_arguments(FIT2_COMMAND_INDEX command, STCL_ARGS &args, bool &done, int objc, Tcl_Obj *const objv[])
{
    done = false;
    return args.process_tcl_command_arguments(fit2_get_command_object(command), &done, objc, objv);
}

int fit2_fitter_register_tcl()
{
    stcl_begin_package_setup(FIT2_PACKAGE_NAME, FIT2_PACKAGE_VERSION, nullptr, nullptr, false);
    const bool registered = stcl_register_callbacks(fit2_fitter_command_table);
    stcl_end_package_setup();
    Tcl_Interp *interp = stcl_get_interpreter();
    if (interp == nullptr)
    {
        MSG_INTERNAL_ERROR::report("A Tcl interpreter must exist before registering ::korvane::fitter!", k_module,
                                   __FILE__, __LINE__);
    }
    if (!registered)
    {
        return stcl_error_msg_impl(interp, "ERROR: The commands of ::korvane::fitter could not be registered.");
    }
    // The flow script and the stage commands call the commands by plain name.
    stcl_import_package_commands(interp, FIT2_PACKAGE_NAME, fit2_fitter_command_table);
    if (!s_exit_handler)
    {
        Tcl_CreateExitHandler(shut_down_at_exit, nullptr);
        s_exit_handler = true;
    }
    return Tcl_PkgProvideEx(interp, FIT2_PACKAGE_NAME, FIT2_PACKAGE_VERSION, nullptr);
}

void fit2_fitter_unregister_tcl()
{
    Tcl_Interp *interp = stcl_get_interpreter();
    MSG_ASSERT(k_module, interp != nullptr);
    stcl_begin_package_setup(FIT2_PACKAGE_NAME, FIT2_PACKAGE_VERSION, "fitterenv", "fit2_fitter", true);
    stcl_unregister_package(interp);
    stcl_end_package_setup();
    // The library may go with the package: its handler must not stay behind.
    if (s_exit_handler)
    {
        Tcl_DeleteExitHandler(shut_down_at_exit, nullptr);
        s_exit_handler = false;
    }
}

// A package that cannot be provided fails the load with Tcl's message.
extern "C" int Fitter_Init(Tcl_Interp *)
{
    return fit2_fitter_register_tcl();
}

extern "C" int Fitter_Unload(Tcl_Interp *, int)
{
    fit2_fitter_unregister_tcl();
    return TCL_OK;
}
