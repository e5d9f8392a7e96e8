/*
 * Connects tables of C++ commands to a Tcl interpreter. One process-wide binding holds the current
 * interpreter, the open package setup and the command names of each package. A package registers
 * its table between stcl_begin_package_setup and stcl_end_package_setup, and its commands then run
 * through guarded_command, which turns C++ exceptions into Tcl errors. Kvplatform_Init takes the
 * same path for the platform's own commands, then wraps Tcl's load and runs the added setups.
 * stcl_tcl_eval holds the lock only while it fetches the interpreter, not while the script runs.
 */
#include "scriptbind/scriptbind.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include <tcl.h>

#include "lockkit/lockkit.h"
#include "noticeboard/noticeboard.h"
#include "poolalloc/poolalloc.h"

namespace
{
struct SETUP
{
    std::string package;
    std::string version;
    bool unloading = false;
};

struct BINDING
{
    // Recursive because Kvplatform_Init holds it while calling functions that lock it again, such
    // as stcl_register_callbacks.
    std::recursive_mutex mutex;
    Tcl_Interp *current = nullptr;
    // Set only by stcl_create_interpreter and the only interpreter deleted here; current may
    // instead point to one that a caller supplied.
    Tcl_Interp *owned = nullptr;
    bool platform_initialised = false;
    // A count and not a flag, since loads can nest or overlap across threads.
    int dynamic_loads = 0;
    std::optional<SETUP> setup;
    // Keyed by the package name exactly as given to stcl_begin_package_setup, so "::korvane" and
    // "korvane" are different keys although their commands share a namespace.
    std::map<std::string, std::vector<std::string>> commands; // package -> full command names
    std::vector<int (*)(Tcl_Interp *)> platform_setups;
};

BINDING &binding()
{
    // Built on the first call, so a static initialiser in another file can add a setup whatever
    // the order of initialisation.
    static BINDING b;
    return b;
}

// Every registered command runs through here: a C++ failure of a command
// becomes its Tcl error with the failure's text, never the end of the
// process. Internal errors trapped by a test stay the test's to see.
int guarded_command(void *data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    const STCL_CALLBACK &callback = *static_cast<const STCL_CALLBACK *>(data);
    try
    {
        return callback.proc(callback.client_data, interp, objc, objv);
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
    {
        throw;
    }
    catch (const std::exception &e)
    {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    }
    catch (...)
    {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown C++ exception", -1));
    }
    return TCL_ERROR;
}

// Tcl calls this when the command is deleted or replaced, which frees the heap copy made at
// registration.
void delete_guarded_command(void *data)
{
    delete static_cast<STCL_CALLBACK *>(data);
}

std::string strip_leading_colons(const std::string &name)
{
    // For "::korvane" the first other character is at index 2, giving "korvane"; a name of colons
    // alone gives an empty text.
    size_t i = name.find_first_not_of(':');
    return i == std::string::npos ? std::string() : name.substr(i);
}
} // namespace

// ---- interpreter -----------------------------------------------------------
Tcl_Interp *stcl_get_interpreter()
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    return b.current;
}

void stcl_set_interpreter(Tcl_Interp *interp)
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    b.current = interp;
}

Tcl_Interp *stcl_create_interpreter()
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    // An interpreter that is already current is returned as it is, even when a caller supplied it.
    if (b.current == nullptr)
    {
        // Tcl expects this call before the first interpreter is created.
        Tcl_FindExecutable(nullptr);
        b.owned = Tcl_CreateInterp();
        Tcl_Init(b.owned); // without the script library only `package` helpers are missing
        b.current = b.owned;
    }
    return b.current;
}

void stcl_delete_interpreter()
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    if (b.owned == nullptr)
    {
        return;
    }
    // A current interpreter supplied by a caller is left in place; only a pointer to the one about
    // to be deleted is cleared.
    if (b.current == b.owned)
    {
        b.current = nullptr;
    }
    Tcl_DeleteInterp(b.owned);
    b.owned = nullptr;
    // The added platform setups are kept, so a later Kvplatform_Init runs them again in the new
    // interpreter.
    b.platform_initialised = false;
    b.commands.clear();
}

int stcl_tcl_eval(const std::string &script, std::string *result)
{
    Tcl_Interp *interp = stcl_get_interpreter();
    if (interp == nullptr)
    {
        if (result)
        {
            *result = "no Tcl interpreter";
        }
        return TCL_ERROR;
    }
    int code = Tcl_EvalEx(interp, script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL);
    if (result)
    {
        *result = Tcl_GetStringResult(interp);
    }
    return code;
}

int stcl_run_internal_tcl_cmd(const std::string &command, std::string *result)
{
    return stcl_tcl_eval(command, result);
}

bool stcl_run_internal_tcl_cmd_get_int_result(const std::string &command, int &value)
{
    std::string result;
    if (stcl_tcl_eval(command, &result) != TCL_OK)
    {
        return false;
    }
    Tcl_Interp *interp = stcl_get_interpreter();
    // Reads the number from the interpreter's result object left by the script; the null
    // interpreter keeps a failed conversion from overwriting that result with an error text.
    return Tcl_GetIntFromObj(nullptr, Tcl_GetObjResult(interp), &value) == TCL_OK;
}

int stcl_error_msg_impl(Tcl_Interp *interp, const char *text)
{
    if (interp != nullptr)
    {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(text ? text : "", -1));
    }
    // The constant return value lets a command report its failure in one statement, as
    // load_library_cmd does.
    return TCL_ERROR;
}

int stcl_posted_error(Tcl_Interp *interp, const MSG_ERROR_MARK &mark, const std::string &fallback)
{
    std::string posted;
    for (const std::string &line : mark.lines())
    {
        if (!posted.empty())
            posted += '\n';
        posted += line;
    }
    // The fallback is used only when the mark yields no text; otherwise the posted lines are
    // joined by newlines into one Tcl error.
    return stcl_error_msg_impl(interp, posted.empty() ? fallback.c_str() : posted.c_str());
}

bool stcl_package_exists(const std::string &package)
{
    Tcl_Interp *interp = stcl_get_interpreter();
    // This only asks for a package already provided, whereas stcl_require_tcl_package may load
    // one.
    return interp != nullptr && Tcl_PkgPresent(interp, package.c_str(), nullptr, 0) != nullptr;
}

bool stcl_require_tcl_package(const std::string &package, const std::string &version, std::string *result)
{
    Tcl_Interp *interp = stcl_get_interpreter();
    if (interp == nullptr)
    {
        if (result)
        {
            *result = "no Tcl interpreter";
        }
        return false;
    }
    const char *got = Tcl_PkgRequire(interp, package.c_str(), version.empty() ? nullptr : version.c_str(), 0);
    if (result)
    {
        *result = Tcl_GetStringResult(interp);
    }
    return got != nullptr;
}

bool stcl_is_dynamically_loading()
{
    // Covers load_library as well as Tcl's own load, on whichever thread they run;
    // stcl_is_tcl_load_running answers for the calling thread alone.
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    return b.dynamic_loads > 0;
}

// ---- package set-up --------------------------------------------------------
void stcl_begin_package_setup(const char *package, const char *version, const char *, const char *,
                              bool unloading)
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    // Setups do not nest: the previous one must have been ended, since there is a single slot.
    MSG_ASSERT("STCL", !b.setup.has_value());
    b.setup = SETUP{package ? package : "", version ? version : "", unloading};
}

void stcl_end_package_setup()
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    b.setup.reset();
}

bool stcl_register_callbacks(const STCL_CALLBACK *callbacks)
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    // Registration needs an open setup and a current interpreter; nothing is changed when either
    // is missing.
    if (!b.setup || b.current == nullptr || callbacks == nullptr)
    {
        return false;
    }
    // Stripping first and then adding "::" gives the same absolute namespace whether or not the
    // package name came with colons.
    std::string ns = "::" + strip_leading_colons(b.setup->package);
    std::string script = "namespace eval " + ns + " {}";
    if (Tcl_EvalEx(b.current, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK)
    {
        return false;
    }
    std::vector<std::string> &names = b.commands[b.setup->package];
    // The table has no length; an entry with a null name ends it.
    for (const STCL_CALLBACK *c = callbacks; c->name != nullptr; ++c)
    {
        std::string full = ns + "::" + c->name;
        // Tcl owns the copy of the entry from here on, so the caller's table need not outlive the
        // call.
        Tcl_CreateObjCommand(b.current, full.c_str(), guarded_command, new STCL_CALLBACK(*c), delete_guarded_command);
        // Registering again replaces the Tcl command, so its name must not be listed twice.
        if (std::find(names.begin(), names.end(), full) == names.end())
        {
            names.push_back(full);
        }
        // Only exported names can be imported, which stcl_import_package_commands depends on.
        std::string export_script = "namespace eval " + ns + " {namespace export " + c->name + "}";
        Tcl_EvalEx(b.current, export_script.c_str(), -1, TCL_EVAL_GLOBAL);
    }
    return true;
}

bool stcl_unregister_package(Tcl_Interp *interp)
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    if (!b.setup || interp == nullptr)
    {
        return false;
    }
    auto it = b.commands.find(b.setup->package);
    if (it == b.commands.end())
    {
        return true;
    }
    for (const std::string &full : it->second)
    {
        // Deletes from the interpreter passed in, which need not be the current one, while the
        // names come from the shared table.
        Tcl_DeleteCommand(interp, full.c_str());
    }
    b.commands.erase(it);
    return true;
}

void stcl_import_package_commands(Tcl_Interp *interp, const char *package, const STCL_CALLBACK *callbacks)
{
    if (interp == nullptr || package == nullptr || callbacks == nullptr)
        return;
    const std::string ns = "::" + strip_leading_colons(package);
    for (const STCL_CALLBACK *c = callbacks; c->name != nullptr; ++c)
    {
        const std::string script = "namespace eval :: {namespace import " + ns + "::" + c->name + "}";
        // Without -force, Tcl refuses to import over an existing global command. That error is
        // passed over, so the existing command stays and the remaining names are still tried.
        Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
    }
    // Clears any error text left by a refused import, so it does not show up as the result of the
    // caller's command.
    Tcl_ResetResult(interp);
}

std::vector<std::string> stcl_registered_commands(const std::string &package)
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    auto it = b.commands.find(package);
    return it == b.commands.end() ? std::vector<std::string>() : it->second;
}

// ---- platform package ------------------------------------------------------
namespace
{
int wrong_args(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int want, const char *usage)
{
    // The wanted count includes the command word itself: 2 means one argument, 1 means none.
    if (objc == want)
    {
        return TCL_OK;
    }
    Tcl_WrongNumArgs(interp, 1, objv, usage);
    return TCL_ERROR;
}

int load_library_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (wrong_args(interp, objc, objv, 2, "name") != TCL_OK)
    {
        return TCL_ERROR;
    }
    std::string name = Tcl_GetString(objv[1]);
    BINDING &b = binding();
    {
        // The lock covers only the counter and is released during the load, so other threads can
        // use the binding while a library's set-up runs.
        std::lock_guard<std::recursive_mutex> lock(b.mutex);
        ++b.dynamic_loads;
    }
    THR_DRL_HANDLE handle = thr_drl_load(name);
    {
        std::lock_guard<std::recursive_mutex> lock(b.mutex);
        --b.dynamic_loads;
    }
    if (handle == nullptr)
    {
        return stcl_error_msg_impl(interp, thr_drl_get_error().c_str());
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(thr_drl_library_path(name).c_str(), -1));
    return TCL_OK;
}

int memory_pools_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (wrong_args(interp, objc, objv, 1, "") != TCL_OK)
    {
        return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const std::string &m : mem_registered_pools())
    {
        // Each name is added as its own list element, so Tcl quotes spaces and braces and a script
        // can't split it wrongly.
        Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(m.c_str(), -1));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int message_id_count_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (wrong_args(interp, objc, objv, 1, "") != TCL_OK)
    {
        return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(msg_registered_id_count())));
    return TCL_OK;
}

int messages_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (wrong_args(interp, objc, objv, 1, "") != TCL_OK)
    {
        return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const MSG_RECORD &r : msg_recorded())
    {
        std::string line = msg_format_line(r.type, r.id, r.text);
        Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(line.c_str(), -1));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// Entries hold client data, name and function. These commands ignore their client data, so it is
// null; the last entry ends the table.
const STCL_CALLBACK s_platform_commands[] = {
    {nullptr, "load_library", load_library_cmd},
    {nullptr, "memory_pools", memory_pools_cmd},
    {nullptr, "message_id_count", message_id_count_cmd},
    {nullptr, "messages", messages_cmd},
    {nullptr, nullptr, nullptr},
};
} // namespace

void stcl_add_platform_command_setup(int (*setup)(Tcl_Interp *))
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    // Kept even when it runs at once below, because each later Kvplatform_Init has to apply it to
    // its interpreter too.
    b.platform_setups.push_back(setup);
    if (b.platform_initialised && b.current != nullptr)
    {
        setup(b.current);
    }
}

namespace
{
// Tcl's own `load`, wrapped so that a library it loads counts as loaded
// dynamically: Tcl holds its library lock while the library's load-time
// set-up runs, so that set-up must not register a static package then.
thread_local int t_tcl_loads = 0;

// Ties the thread's count to a scope, so it drops again on each way out of tcl_load_cmd.
struct TCL_LOAD_ON_THIS_THREAD
{
    TCL_LOAD_ON_THIS_THREAD() { ++t_tcl_loads; }
    ~TCL_LOAD_ON_THIS_THREAD() { --t_tcl_loads; }
};

int tcl_load_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    const TCL_LOAD_ON_THIS_THREAD on_this_thread;
    BINDING &b = binding();
    {
        std::lock_guard<std::recursive_mutex> lock(b.mutex);
        ++b.dynamic_loads;
    }
    // The arguments are passed on unchanged; only the command word is swapped, so that the call
    // reaches the renamed original instead of this wrapper again.
    std::vector<Tcl_Obj *> words(objv, objv + objc);
    words[0] = Tcl_NewStringObj("::korvane::tcl_load", -1);
    // A new Tcl object has no references; this one keeps it alive through the evaluation until it
    // is released below.
    Tcl_IncrRefCount(words[0]);
    const int code = Tcl_EvalObjv(interp, objc, words.data(), 0);
    Tcl_DecrRefCount(words[0]);
    {
        std::lock_guard<std::recursive_mutex> lock(b.mutex);
        --b.dynamic_loads;
    }
    return code;
}

bool wrap_tcl_load(Tcl_Interp *interp)
{
    // A repeated initialisation finds the renamed command and stops here. Tcl will not rename onto
    // an existing command, so a second attempt would fail the whole initialisation.
    if (Tcl_FindCommand(interp, "::korvane::tcl_load", nullptr, TCL_GLOBAL_ONLY) != nullptr)
    {
        return true;
    }
    if (Tcl_EvalEx(interp, "rename ::load ::korvane::tcl_load", -1, TCL_EVAL_GLOBAL) != TCL_OK)
    {
        return false;
    }
    Tcl_CreateObjCommand(interp, "::load", tcl_load_cmd, nullptr, nullptr);
    return true;
}
} // namespace

bool stcl_is_tcl_load_running()
{
    return t_tcl_loads > 0;
}

// Tcl's load finds this function by its name, built from the library's prefix and "_Init", so it
// needs C linkage and this exact spelling.
extern "C" int Kvplatform_Init(Tcl_Interp *interp)
{
    BINDING &b = binding();
    std::lock_guard<std::recursive_mutex> lock(b.mutex);
    if (b.current == nullptr)
    {
        b.current = interp;
    }
    Tcl_Interp *saved = b.current;
    // stcl_register_callbacks works on the current interpreter, so the one being initialised takes
    // that place for the time being; the saved one is put back before any return.
    b.current = interp;
    stcl_begin_package_setup("::korvane", "1.0", "kvplatform", "kvplatform", false);
    bool ok = stcl_register_callbacks(s_platform_commands);
    stcl_end_package_setup();
    ok = wrap_tcl_load(interp) && ok;
    for (auto setup : b.platform_setups)
    {
        // The call stands before "&& ok" so that it still runs after an earlier failure; swapped,
        // the first failure would skip the remaining setups. A setup reports success with 0.
        ok = setup(interp) == 0 && ok;
    }
    b.current = saved;
    if (!ok)
    {
        return TCL_ERROR;
    }
    // Set only after full success; from now on a setup added later runs immediately.
    b.platform_initialised = true;
    return Tcl_PkgProvide(interp, "korvane::platform", "1.0");
}
