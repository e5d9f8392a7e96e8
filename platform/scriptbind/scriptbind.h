#pragma once
// Stand-in of the suite's Tcl binding layer over a real Tcl 8.6 interpreter:
// the current interpreter, script evaluation, package set-up with command
// registration and unregistration, and the platform's own package
// "korvane::platform" (entry Kvplatform_Init).
#include <cstddef>
#include <string>
#include <vector>

#include "noticeboard/noticeboard.h"

struct Tcl_Interp;
struct Tcl_Obj;

using STCL_OBJ_CMD_PROC = int(void *client_data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);

// One command of a package, three pointer-sized fields: the client data
// handed to the procedure, the command name and the procedure. Arrays of them
// end with a record whose name is null.
struct STCL_CALLBACK
{
    void *client_data;
    const char *name;
    STCL_OBJ_CMD_PROC *proc;
};
static_assert(sizeof(STCL_CALLBACK) == 3 * sizeof(void *));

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
// A command whose step failed with errors posted (a name the project
// cannot hold, a file that could not be written) answers those errors as its
// Tcl error; the mark (MSG_ERROR_MARK) is taken where the step begins.
// Sets the interpreter's result to the errors posted since the mark, one a
// line, or to fallback when none was, and answers 1 (TCL_ERROR).
int stcl_posted_error(Tcl_Interp *interp, const MSG_ERROR_MARK &mark, const std::string &fallback);
bool stcl_package_exists(const std::string &package);
// `package require`; false with an error text in result when it fails.
bool stcl_require_tcl_package(const std::string &package, const std::string &version,
                              std::string *result = nullptr);
// True while ::korvane::load_library, or Tcl's `load` in an interpreter with
// the platform package, loads a library, that is while packages come in
// dynamically.
bool stcl_is_dynamically_loading();
// True while Tcl's `load`, as wrapped by the platform package, runs on the
// calling thread (other threads see false).
bool stcl_is_tcl_load_running();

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
// Makes each command of the zero-ended array, registered in the package's name
// space, callable by its plain name from the global name space too. A global
// command of the same name is left alone. Leaves the interpreter's result
// empty.
void stcl_import_package_commands(Tcl_Interp *interp, const char *package, const STCL_CALLBACK *callbacks);
// Full names of the commands registered for a package, in registration order.
std::vector<std::string> stcl_registered_commands(const std::string &package);

// ---- platform package ------------------------------------------------------
// Adds a set-up that Kvplatform_Init runs on its interpreter (at once when
// the platform package is already initialised). Returns nonzero on failure.
void stcl_add_platform_command_setup(int (*setup)(Tcl_Interp *));

extern "C" int Kvplatform_Init(Tcl_Interp *interp);

// ---- command definitions and argument parsing -------------------------------
#include <cstdint>
#include <map>

// One option row of a command definition, 32 bytes; a row with id 0 ends the
// rows.
enum STCL_ARG_KIND : int32_t
{
    STCL_ARG_KIND_REQUIRED = 0,   // a named option that must be given
    STCL_ARG_KIND_POSITIONAL = 1, // a word without a dash, in row order
    STCL_ARG_KIND_OPTIONAL = 0x100,
};

struct STCL_ARG_ROW
{
    int32_t id;
    int32_t takes_value; // 1 with a value, 0 a flag
    int32_t kind;        // STCL_ARG_KIND
    int32_t reserved[5];
};
static_assert(sizeof(STCL_ARG_ROW) == 32);

// Argument id to option name, and option text (without its dash) to argument
// id (0 for a text that is no option of the command or is ambiguous).
using STCL_ARG_NAME_PROC = const char *(int id);
using STCL_ARG_RESOLVE_PROC = int(const char *text);

// A command's definition, nine pointer-sized fields, built at compile time.
struct STCL_CMD_DEFINITION
{
    const char *category;
    const char *name;
    STCL_ARG_NAME_PROC *get_name;
    STCL_ARG_RESOLVE_PROC *resolve;
    const void *reserved_5;
    const void *reserved_6;
    const STCL_ARG_ROW *rows;
    const void *reserved_8;
    const void *reserved_9;
};
static_assert(sizeof(STCL_CMD_DEFINITION) == 9 * sizeof(void *));

// The command object the parser works on, built once from a definition.
class STCL_CMD
{
public:
    explicit STCL_CMD(const STCL_CMD_DEFINITION &definition);
    const STCL_CMD_DEFINITION &definition() const { return m_definition; }
    const char *name() const { return m_definition.name; }
    const std::vector<STCL_ARG_ROW> &rows() const { return m_rows; }
    // The row of an argument id; null when the command has none.
    const STCL_ARG_ROW *find_row(int id) const;
    // Ids of h, help and long_help as the command's resolver gives them.
    bool is_help_id(int id) const;
    bool is_long_help_id(int id) const { return id != 0 && id == m_long_help_id; }
    // "Usage: name ..." on one line; with long set, one more line per option.
    std::string usage(bool long_help) const;

private:
    const STCL_CMD_DEFINITION &m_definition;
    std::vector<STCL_ARG_ROW> m_rows;
    int m_help_ids[3] = {0, 0, 0};
    int m_long_help_id = 0;
};

// The parsed words of one command call. Values are kept as Tcl objects (with
// a reference) until the arguments are destroyed.
class STCL_ARGS
{
public:
    // interp receives the error texts and the help; null means the current
    // interpreter.
    explicit STCL_ARGS(Tcl_Interp *interp = nullptr);
    ~STCL_ARGS();
    STCL_ARGS(const STCL_ARGS &) = delete;
    STCL_ARGS &operator=(const STCL_ARGS &) = delete;

    // Parses words 1 .. objc-1 of a call. Unknown or ambiguous options, a
    // missing value, an unexpected word and a missing required option are Tcl
    // errors naming the word and the command. -h, -help and -long_help put
    // the usage into the result, set *done and answer TCL_OK.
    int process_tcl_command_arguments(const STCL_CMD *cmd, bool *done, int objc, Tcl_Obj *const objv[]);

    bool option_exists(int id) const;
    bool get_no_arg_option(int id) const { return option_exists(id); }
    // Value text of an option, or null when it was not given.
    const char *get_one_arg_option(int id) const;
    Tcl_Obj *get_tcl_obj_one_arg_option(int id) const;
    Tcl_Obj *get_tcl_obj_one_arg_pos_option(int id) const;

private:
    void clear();
    Tcl_Interp *m_interp;
    std::map<int, Tcl_Obj *> m_values; // flags keep a null value
};

// The shell runs under the graphical front end and talks to it on stdout.
bool stcl_is_ipc_sh_mode();
void stcl_set_ipc_sh_mode(bool on);
