// Run-wide commands: whether the Tcl fitter flow may be used, the full-fit
// mark, lines for the graphical front end and one stage's report on request.
#include <iostream>
#include <string>

#include <tcl.h>

#include "fit2_database_expert.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "fit2_tcl.h"
#include "flownames/flownames.h"
#include "stagereports/stagereports.h"

void fit2_set_full_fit(bool on)
{
    FIT2_ENV::set_full_fit(on);
}

namespace
{
// A text that stays one braced word on the front end's line: balanced braces,
// no backslash escaping the closing one, no line break.
bool is_one_braced_word(const std::string &text)
{
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\n' || c == '\r')
            return false;
        if (c == '\\')
        {
            if (i + 1 == text.size() || text[i + 1] == '\n' || text[i + 1] == '\r')
                return false;
            ++i;
        }
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}
} // namespace

int fit2_tcl_fit_supports_tcl_fitter_flow(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = fit2_parse_arguments(FIT2_COMMAND_INDEX_fit_supports_tcl_fitter_flow, args, done, objc, objv);
    if (code != TCL_OK || done)
        return code;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
    return TCL_OK;
}

int fit2_tcl_full_fit_init(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = fit2_parse_arguments(FIT2_COMMAND_INDEX_full_fit_init, args, done, objc, objv);
    if (code != TCL_OK || done)
        return code;
    fit2_set_full_fit(true);
    return TCL_OK;
}

int fit2_tcl_full_fit_uninit(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = fit2_parse_arguments(FIT2_COMMAND_INDEX_full_fit_uninit, args, done, objc, objv);
    if (code != TCL_OK || done)
        return code;
    fit2_set_full_fit(false);
    return TCL_OK;
}

int fit2_tcl_fit2_gui_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = fit2_parse_arguments(FIT2_COMMAND_INDEX_fit2_gui_cmd, args, done, objc, objv);
    if (code != TCL_OK || done)
        return code;
    Tcl_Obj *command = args.get_tcl_obj_one_arg_pos_option(FIT2_AUTO_ARGUMENT_COMMAND);
    if (command == nullptr || !stcl_is_ipc_sh_mode())
        return TCL_OK;
    const std::string text = Tcl_GetString(command);
    // The front end reads one line with one braced word: anything that would
    // end the word early or start a second line is refused.
    if (!is_one_braced_word(text))
    {
        return stcl_error_msg_impl(
            interp, "ERROR: The command text must have balanced braces and no line break to be sent to the GUI.");
    }
    fit2_mem_debug_printf("SEND_TO_GUI: %s", text.c_str());
    std::cout << "itc_gui_cmd {" << text << "}" << std::endl;
    return TCL_OK;
}

int fit2_tcl_write_per_stage_report(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = fit2_parse_arguments(FIT2_COMMAND_INDEX_write_per_stage_report, args, done, objc, objv);
    if (code != TCL_OK || done)
        return code;
    FIT2_ENV *env = FIT2_ENV::get(interp);
    if (env == nullptr)
        return TCL_ERROR;
    FIT2_ENV::STAGE stage = env->get_stage();
    const char *name = args.get_one_arg_option(FIT2_AUTO_ARGUMENT_STAGE);
    if (name != nullptr && name[0] != '\0')
    {
        bool ok = false;
        const FIT2_ENV::STAGE parsed = env->parse_stage_name(name, &ok);
        if (ok)
            stage = parsed;
        else
            fit2_debug_printf(MSG_D_LEVEL_2, "Could not parse stage %s, falling back to current stage", name);
    }
    // The errors posted on the way (a file that could not be written, named)
    // are the command's Tcl error.
    const MSG_ERROR_MARK posted;
    if (!env->get_db()->write_per_stage_report(stage))
    {
        fit2_post_message(new_EFIT2_FAILED_TO_WRITE_FIT_REPORT_FOR_STAGE(env->stage_name(stage)));
        return stcl_posted_error(interp, posted, std::string());
    }
    frpt_reload_report(fstr_get_app_name(FSTR_EXECUTABLE_FIT));
    return TCL_OK;
}
