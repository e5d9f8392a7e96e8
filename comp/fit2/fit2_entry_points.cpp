// Entry points for the fitter executable, which the stage commands use too:
// they work through the interpreter so scripts and commands share one set of
// checks, messages and results.
#include <string>
#include <vector>

#include <tcl.h>

#include "cmp_facade.h"
#include "fit2_commands.h"
#include "fit2_env.h"
#include "fit2_msg.h"
#include "fit2_tcl.h"
#include "flownames/flownames.h"

namespace
{
struct PASSED_OPTION
{
    FIT2_AUTO_ARGUMENT_ENUM id;
    bool takes_value;
};
// What a stage command passes on to create_fitter_netlist, in this order.
constexpr PASSED_OPTION k_passed[] = {
    {FIT2_AUTO_ARGUMENT_PDP_MODE, false},
    {FIT2_AUTO_ARGUMENT_PART, true},
    {FIT2_AUTO_ARGUMENT_SEED, true},
    {FIT2_AUTO_ARGUMENT_READ_SETTINGS_FILES, true},
    {FIT2_AUTO_ARGUMENT_ECO, true},
    {FIT2_AUTO_ARGUMENT_RECOMPILE, false},
    {FIT2_AUTO_ARGUMENT_FITTER_INCREMENTAL_OP, false},
    {FIT2_AUTO_ARGUMENT_POST_ROUTE, true},
    {FIT2_AUTO_ARGUMENT_SNAPSHOT, true},
};

// One list element as Tcl quotes it.
std::string quoted_word(const std::string &text)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(list);
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
    std::string out = Tcl_GetString(list);
    Tcl_DecrRefCount(list);
    return out;
}

// The commit of the facade stage in progress, if any, was good.
std::string s_good_commit_stage;
} // namespace

const char *fit2_app_name()
{
    return fstr_get_app_name(FSTR_EXECUTABLE_FIT);
}

bool fit2_run_create_fitter_netlist(Tcl_Interp *interp, const std::string &stage, const STCL_ARGS &args, int &code)
{
    // A list, not a joined text: a value with blanks, ";", "[...]" or "$"
    // stays one word and is never run.
    Tcl_Obj *command = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(command);
    auto append = [&](const std::string &word) {
        Tcl_ListObjAppendElement(nullptr, command, Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
    };
    append("create_fitter_netlist");
    append("-stage");
    append(stage);
    for (const PASSED_OPTION &option : k_passed)
    {
        const std::string name = std::string("-") + fit2_get_argument_name(option.id);
        if (!option.takes_value)
        {
            if (args.get_no_arg_option(option.id))
                append(name);
            continue;
        }
        const char *value = args.get_one_arg_option(option.id);
        if (value != nullptr && value[0] != '\0')
        {
            append(name);
            append(value);
        }
    }
    code = Tcl_EvalObjEx(interp, command, 0);
    Tcl_DecrRefCount(command);
    if (code != TCL_OK)
        return false;
    Tcl_ResetResult(interp);
    return true;
}

int fit2_commit_result(Tcl_Interp *interp, bool result)
{
    FIT2_ENV *env = FIT2_ENV::get(nullptr);
    env->set_ok(result);
    const int code = Tcl_EvalEx(interp, "commit_fitter_netlist -khd", -1, 0);
    if (code != TCL_OK)
    {
        // The environment may have gone while the command ran.
        if (FIT2_ENV::exists(nullptr))
            FIT2_ENV::get(nullptr)->set_ok(false);
        return code;
    }
    if (result && FIT2_ENV::exists(nullptr))
        fit2_note_good_commit(FIT2_ENV::get(nullptr)->get_facade());
    Tcl_ResetResult(interp);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(result ? 1 : 0));
    return code;
}

bool fit2_run_drc(Tcl_Interp *interp, const std::string &stage)
{
    // The previous result goes in as one quoted word: its text is data.
    const std::string previous = Tcl_GetStringResult(interp);
    const std::string script = "if { [::initialize_drc] } { set success [::kfit2_default_fitter_flow::run_drc " +
                               quoted_word(stage) + "] } else { set success " + quoted_word(previous) + " }";
    bool passed = true;
    if (Tcl_EvalEx(interp, script.c_str(), -1, 0) != TCL_OK)
    {
        const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
        const std::string text = std::string("Tcl error: ") + (info != nullptr ? info : "");
        fit2_debug_printf(MSG_D_LEVEL_2, "TCL Error Info: %s", text.c_str());
    }
    else
    {
        Tcl_Obj *result = Tcl_GetObjResult(interp);
        int value = 0;
        if (result != nullptr && Tcl_GetBooleanFromObj(nullptr, result, &value) == TCL_OK)
            passed = value != 0;
    }
    return passed;
}

bool fit2_run_internal_status_tcl_cmd(Tcl_Interp *interp, const std::string &command)
{
    if (stcl_run_internal_tcl_cmd(command) != TCL_OK)
        return false;
    const std::string copy = Tcl_GetStringResult(interp);
    Tcl_ResetResult(interp);
    fit2_debug_printf(MSG_D_LEVEL_2, "Result = %s", copy.c_str());
    return copy == "1";
}

bool fit2_in_fitw_mode()
{
    return true;
}

// ---- facade stages
void fit2_start_facade_stage(CMP_FACADE *facade, const std::string &stage)
{
    if (facade == nullptr)
        return;
    const std::string open = facade->get_current_stage();
    if (!open.empty())
    {
        fit2_debug_printf(MSG_D_LEVEL_2, "Ending compile stage %s left open by an earlier step", open.c_str());
        facade->end_stage(open, s_good_commit_stage == open);
    }
    s_good_commit_stage.clear();
    facade->start_stage(stage);
}

void fit2_end_facade_stage(CMP_FACADE *facade, const std::string &stage, bool success)
{
    if (facade == nullptr)
        return;
    // Only the stage in progress is ended; another is no longer open.
    if (facade->get_current_stage() == stage)
        facade->end_stage(stage, success);
    s_good_commit_stage.clear();
}

void fit2_note_good_commit(CMP_FACADE *facade)
{
    if (facade != nullptr)
        s_good_commit_stage = facade->get_current_stage();
}
