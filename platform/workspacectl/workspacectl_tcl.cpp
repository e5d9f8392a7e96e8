// The Tcl command pair that lets scripts open and close a project.
#include <tcl.h>

#include <string>

#include "scriptbind/scriptbind.h"
#include "workspacectl/workspacectl.h"

namespace
{
const char *const k_open_usage = "wrong # args: should be \"::korvane::project_open folder ?-revision name?\"";

// Takes the folder alone (two words) or the folder, -revision and a name (four words, in that
// order); any other count or option gets the usage text.
int project_open_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    std::string revision;
    if (objc == 4 && std::string(Tcl_GetString(objv[2])) == "-revision")
    {
        revision = Tcl_GetString(objv[3]);
        // open reads an empty revision as a request for the project's default, so an explicitly
        // empty name is refused here instead of quietly opening that one.
        if (revision.empty())
        {
            return stcl_error_msg_impl(interp, "ERROR: -revision needs a revision name.");
        }
    }
    else if (objc != 2)
    {
        return stcl_error_msg_impl(interp, k_open_usage);
    }
    if (PJC_PROJECT::open(Tcl_GetString(objv[1]), revision) != PJC_OK)
    {
        return stcl_error_msg_impl(interp, ("ERROR: " + PJC_PROJECT::get_last_error_text()).c_str());
    }
    // The name is read back from the open project, so the result is right also when no revision
    // was given and open picked the default.
    std::shared_ptr<PJC_PROJECT> project = PJC_PROJECT::get_current_project();
    std::shared_ptr<PJC_REVISION> active = project ? project->get_active_revision() : nullptr;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(active ? active->get_revision_name().c_str() : "", -1));
    return TCL_OK;
}

int project_close_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const[])
{
    if (objc != 1)
    {
        return stcl_error_msg_impl(interp, "wrong # args: should be \"::korvane::project_close\"");
    }
    std::shared_ptr<PJC_PROJECT> project = PJC_PROJECT::get_current_project();
    if (!project)
    {
        return stcl_error_msg_impl(interp, "ERROR: You must open a project before you can use this command.");
    }
    // The shared pointer held here keeps the project object alive throughout its own close.
    project->close();
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The row of nulls ends the table.
const STCL_CALLBACK k_commands[] = {
    {nullptr, "project_open", project_open_cmd},
    {nullptr, "project_close", project_close_cmd},
    {nullptr, nullptr, nullptr},
};

// The platform package runs this on every interpreter it initialises.
const bool s_registered = [] {
    stcl_add_platform_command_setup(&workspacectl_tcl_setup);
    return true;
}();
} // namespace

// The interpreter to register in is global state, so the previous one is saved and put back, also
// when the registration fails.
int workspacectl_tcl_setup(Tcl_Interp *interp)
{
    Tcl_Interp *saved = stcl_get_interpreter();
    stcl_set_interpreter(interp);
    stcl_begin_package_setup("::korvane", "1.0", "kvplatform", "kvplatform", false);
    bool ok = stcl_register_callbacks(k_commands);
    stcl_end_package_setup();
    stcl_set_interpreter(saved);
    return ok ? TCL_OK : TCL_ERROR;
}
