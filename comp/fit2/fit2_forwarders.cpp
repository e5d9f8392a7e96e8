// The one-word stage commands: each packs its options into a list for the
// flow script's "<command>_internal" procedure, so the procedure always gets
// the same number of arguments. And the small queries of the flow script.
#include <string>

#include <tcl.h>

#include "cmp_facade.h"
#include "fit2_commands.h"
#include "fit2_env.h"
#include "fit2_flux_retimer.h"
#include "fit2_tcl.h"
#include "pipelinesites/pipelinesites.h"
#include "placeroute/fdrgn_engine.h"
#include "switchreader/switchreader.h"

namespace
{
// One element of a forwarded list: a value option, a flag, or nothing more.
enum class ELEMENT
{
    // A value slot carries the option's own object, or an empty object when the option was not
    // given.
    VALUE,
    // A flag slot carries "1" or "0", so an absent flag still takes its place in the list.
    FLAG,
};
// One slot of a forwarded call. The position of an entry in its table is the position of the
// argument in the internal procedure.
struct FORWARDED
{
    FIT2_AUTO_ARGUMENT_ENUM id;
    ELEMENT kind;
};

// Entries follow the parameter order of fit_place_internal. Adding, dropping or moving one shifts
// each later argument, so the procedure must change with the table.
constexpr FORWARDED k_place[] = {
    {FIT2_AUTO_ARGUMENT_ECO, ELEMENT::VALUE},           {FIT2_AUTO_ARGUMENT_FITTER_INCREMENTAL_OP, ELEMENT::FLAG},
    {FIT2_AUTO_ARGUMENT_FORCE_COMMIT, ELEMENT::FLAG},   {FIT2_AUTO_ARGUMENT_POST_PLACE, ELEMENT::VALUE},
    {FIT2_AUTO_ARGUMENT_READ_SETTINGS_FILES, ELEMENT::VALUE}, {FIT2_AUTO_ARGUMENT_RECOMPILE, ELEMENT::FLAG},
    {FIT2_AUTO_ARGUMENT_SNAPSHOT, ELEMENT::VALUE},
};
// Has the same seven slots as the place table, except that the fourth carries the post-route
// option instead of the post-place one.
constexpr FORWARDED k_route[] = {
    {FIT2_AUTO_ARGUMENT_ECO, ELEMENT::VALUE},           {FIT2_AUTO_ARGUMENT_FITTER_INCREMENTAL_OP, ELEMENT::FLAG},
    {FIT2_AUTO_ARGUMENT_FORCE_COMMIT, ELEMENT::FLAG},   {FIT2_AUTO_ARGUMENT_POST_ROUTE, ELEMENT::VALUE},
    {FIT2_AUTO_ARGUMENT_READ_SETTINGS_FILES, ELEMENT::VALUE}, {FIT2_AUTO_ARGUMENT_RECOMPILE, ELEMENT::FLAG},
    {FIT2_AUTO_ARGUMENT_SNAPSHOT, ELEMENT::VALUE},
};
// Shared by the four commands made by the macro below. There is no post-stage slot here, so their
// procedures get six arguments rather than seven.
constexpr FORWARDED k_other[] = {
    {FIT2_AUTO_ARGUMENT_ECO, ELEMENT::VALUE},           {FIT2_AUTO_ARGUMENT_FITTER_INCREMENTAL_OP, ELEMENT::FLAG},
    {FIT2_AUTO_ARGUMENT_FORCE_COMMIT, ELEMENT::FLAG},   {FIT2_AUTO_ARGUMENT_READ_SETTINGS_FILES, ELEMENT::VALUE},
    {FIT2_AUTO_ARGUMENT_RECOMPILE, ELEMENT::FLAG},      {FIT2_AUTO_ARGUMENT_SNAPSHOT, ELEMENT::VALUE},
};

// Parses the words of a command against its specification, then calls "<name>_internal" with one
// argument per table entry. N is deduced from the table, so a table can grow without a separate
// count. The result and return code of the procedure become those of the command.
template <size_t N>
int forward(FIT2_COMMAND_INDEX command, const FORWARDED (&elements)[N], Tcl_Interp *interp, int objc,
            Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int parsed = fit2_parse_arguments(command, args, done, objc, objv);
    // A parse that failed, or that already answered the call (help, for one), ends here and the
    // flow script is not entered.
    if (parsed != TCL_OK || done)
        return parsed;
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    // A new Tcl object starts with no references. Holding one here keeps the list alive through
    // the evaluation and balances the release after it.
    Tcl_IncrRefCount(list);
    const std::string procedure = std::string(fit2_fitter_command_specs[command].name) + "_internal";
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(procedure.c_str(), -1));
    for (const FORWARDED &e : elements)
    {
        Tcl_Obj *element = nullptr;
        // With only the recompile flag given, fit_place ends up calling: fit_place_internal {} 0 0
        // {} {} 1 {}
        if (e.kind == ELEMENT::FLAG)
            element = Tcl_NewStringObj(args.get_no_arg_option(e.id) ? "1" : "0", -1);
        else
        {
            // The very object the caller gave, or an empty one.
            element = args.get_tcl_obj_one_arg_option(e.id);
            // An absent value still needs an object in its slot, otherwise the following arguments
            // would move one place forward.
            if (element == nullptr)
                element = Tcl_NewObj();
        }
        Tcl_ListObjAppendElement(nullptr, list, element);
    }
    // Evaluating a list runs it as one command whose words are already split. A value with spaces,
    // brackets or dollar signs therefore arrives as a single unchanged argument, which would not
    // hold for a command string joined by hand.
    const int code = Tcl_EvalObjEx(interp, list, 0);
    Tcl_DecrRefCount(list);
    return code;
}
} // namespace

int fit2_tcl_fit_place(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    return forward(FIT2_COMMAND_INDEX_fit_place, k_place, interp, objc, objv);
}

int fit2_tcl_fit_route(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    return forward(FIT2_COMMAND_INDEX_fit_route, k_route, interp, objc, objv);
}

// NAME is used twice, for the function and for its command index, so it must be spelled as in the
// command enumeration. The index also supplies the script procedure's name, through the
// specification table.
#define FIT2_FORWARDER(NAME)                                                            \
    int fit2_tcl_##NAME(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])     \
    {                                                                                   \
        return forward(FIT2_COMMAND_INDEX_##NAME, k_other, interp, objc, objv);         \
    }
FIT2_FORWARDER(fit_global_route)
FIT2_FORWARDER(fit_retime)
FIT2_FORWARDER(fit_fastforward)
FIT2_FORWARDER(fit_finalize)
#undef FIT2_FORWARDER

int fit2_tcl_fit_is_28nm(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    // The internal procedure takes no arguments, and a C++ array cannot have zero elements, so the
    // one-word list is built here instead of through a table.
    STCL_ARGS args(interp);
    bool done = false;
    const int parsed = fit2_parse_arguments(FIT2_COMMAND_INDEX_fit_is_28nm, args, done, objc, objv);
    if (parsed != TCL_OK || done)
        return parsed;
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(list);
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj("fit_is_28nm_internal", -1));
    const int code = Tcl_EvalObjEx(interp, list, 0);
    Tcl_DecrRefCount(list);
    return code;
}

// The outcome of the engine call is the command's result, 1 or 0. A false outcome is thus not a
// Tcl error; only a failed parse or a missing environment is.
int fit2_tcl_fit_bsyn_unit(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    FIT2_PARSE_OR_RETURN(fit_bsyn_unit, args);
    if (FIT2_ENV::get(interp) == nullptr)
        return TCL_ERROR;
    // A missing command text is passed on as an empty string, so the engine does not get a null
    // pointer.
    Tcl_Obj *text = args.get_tcl_obj_one_arg_pos_option(FIT2_AUTO_ARGUMENT_CMD_STR);
    const bool result = fdrgn_bsyn(text != nullptr ? Tcl_GetString(text) : "");
    Tcl_SetObjResult(interp, Tcl_NewIntObj(result ? 1 : 0));
    return TCL_OK;
}

int fit2_tcl_fit_in_place_stage(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    FIT2_PARSE_OR_RETURN(fit_in_place_stage, args);
    // Existence is tested first, so that asking outside a fitter run answers 0 instead of failing.
    const bool at_place = FIT2_ENV::exists(nullptr) && FIT2_ENV::get(nullptr)->get_stage() == FIT2_ENV::PLACE;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(at_place ? 1 : 0));
    return TCL_OK;
}

int fit2_tcl_is_flux_retimer_enabled_in_fitter_flow(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    FIT2_PARSE_OR_RETURN(is_flux_retimer_enabled_in_fitter_flow, args);
    // The switch counts as on when it is not set, and it can veto both branches below.
    const bool switch_on = cfg_is_on("fit2_enable_fit_retime", true);
    bool enabled = false;
    if (FIT2_ENV *env = FIT2_ENV::get(interp))
    {
        // Once an environment exists its facade decides alone: with no device loaded the answer is
        // 0, and the project setting is not consulted.
        CMP_FACADE *facade = env->get_facade();
        enabled = facade != nullptr && FXPI::is_fxpi_family(facade->get_base_family_enum()) &&
                  fit2_flux_retimer_enabled(facade) && switch_on;
    }
    else
    {
        enabled = fit2_flux_retimer_configured() && switch_on;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(enabled ? 1 : 0));
    return TCL_OK;
}
