#pragma once
// Stand-in of the suite's Tcl binding layer over a real Tcl 8.6 interpreter:
// the current interpreter, script evaluation, package set-up with command
// registration and unregistration, and the platform's own package
// "korvane::platform" (entry Kvplatform_Init).
#include <string>
#include <vector>

struct Tcl_Interp;
struct Tcl_Obj;

using STCL_OBJ_CMD_PROC = int(void *client_data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// One command of a package; arrays of them end with a record whose name is
// null.
struct STCL_CALLBACK
{
    const char *name;
    STCL_OBJ_CMD_PROC *proc;
    void *client_data;
};

// ---- interpreter -----------------------------------------------------------
// The interpreter that packages register with: the one that loaded the
// platform package, one set here, or one created here; null when none.
Tcl_Interp *stcl_get_interpreter();
// Makes interp the current interpreter (null forgets it; the caller keeps
// ownership).
void stcl_set_interpreter(Tcl_Interp *interp);
// Creates an interpreter owned by this layer and makes it current; answers
// the current one when it already exists.
Tcl_Interp *stcl_create_interpreter();
// Deletes the interpreter created by stcl_create_interpreter, if any.
void stcl_delete_interpreter();

// Evaluates a script in the current interpreter; answers the Tcl code (0 ok,
// 1 error) and its result text. Without an interpreter answers 1 and an
// error text.
int stcl_tcl_eval(const std::string &script, std::string *result = nullptr);
// A command of the suite's own: the same evaluation, result kept in the
// interpreter.
int stcl_run_internal_tcl_cmd(const std::string &command, std::string *result = nullptr);
// As above, with the result read as an int; false when it is none.
bool stcl_run_internal_tcl_cmd_get_int_result(const std::string &command, int &value);
// Sets the interpreter's result to text and answers 1 (TCL_ERROR).
int stcl_error_msg_impl(Tcl_Interp *interp, const char *text);
bool stcl_package_exists(const std::string &package);
// `package require`; false with an error text in result when it fails.
bool stcl_require_tcl_package(const std::string &package, const std::string &version,
                              std::string *result = nullptr);
// True while ::korvane::load_library loads a library, that is while packages
// come in dynamically.
bool stcl_is_dynamically_loading();

// ---- package set-up --------------------------------------------------------
// Brackets the registration or unregistration of one package's commands.
// library_name and internal_name may be null.
void stcl_begin_package_setup(const char *package, const char *version, const char *library_name,
                              const char *internal_name, bool unloading);
void stcl_end_package_setup();
// Creates each command of the zero-ended array in the package's name space
// ("<package>::<name>") of the current interpreter and exports it. False
// without an open set-up or interpreter.
bool stcl_register_callbacks(const STCL_CALLBACK *callbacks);
// Deletes the commands that were registered for the package being set up.
bool stcl_unregister_package(Tcl_Interp *interp);
// Full names of the commands registered for a package, in registration order.
std::vector<std::string> stcl_registered_commands(const std::string &package);

// ---- platform package ------------------------------------------------------
// Adds a set-up that Kvplatform_Init runs on its interpreter (at once when
// the platform package is already initialised). Returns nonzero on failure.
void stcl_add_platform_command_setup(int (*setup)(Tcl_Interp *));

extern "C" int Kvplatform_Init(Tcl_Interp *interp);
