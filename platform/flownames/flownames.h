#pragma once
// Stand-in of the suite's flow-name library: the names of its executables and
// of its flows, one constant table each. Only the executables and flows the
// libraries here name are known.
enum FSTR_EXECUTABLE_ENUM : int
{
    FSTR_EXECUTABLE_INVALID = 0,
    // The assembler: turns a fitted design into programming files.
    FSTR_EXECUTABLE_ASM = 3,
    FSTR_EXECUTABLE_FIT = 39,
    // The database tool: the one program that may rewrite read-only name
    // spaces.
    FSTR_EXECUTABLE_CDB = 60,
    // A second tool of the suite; the example tool runs as it.
    FSTR_EXECUTABLE_EXAMPLE = 63,
    // The engineering-change tool: edits a finished compile in place and keeps
    // the instance assignments it finds.
    FSTR_EXECUTABLE_ECO = 50,
    // The import tool: brings partitions in and may write read-only name
    // spaces.
    FSTR_EXECUTABLE_IMPORT = 29,
    // The export tool: writes partitions and designs as partition database
    // files.
    FSTR_EXECUTABLE_EXPORT = 30,
    FSTR_EXECUTABLE_MAX = 80,
};

// The executable's file name ("korvane_fit"); "" for an executable not known.
const char *fstr_get_exe_name(FSTR_EXECUTABLE_ENUM exe);
// The application name used in report titles ("Fitter"); "" when not known.
const char *fstr_get_app_name(FSTR_EXECUTABLE_ENUM exe);
// The debug name and the short application name ("fit"); "" when not known.
const char *fstr_get_dbg_name(FSTR_EXECUTABLE_ENUM exe);
const char *fstr_get_short_app_name(FSTR_EXECUTABLE_ENUM exe);

// The executable of the running module: the one set by
// fstr_set_module_enum, else the executable whose file name is the base name
// of the running program, else FSTR_EXECUTABLE_INVALID.
FSTR_EXECUTABLE_ENUM fstr_get_module_enum();
// Tests and tools that run under another program name say which they are;
// FSTR_EXECUTABLE_INVALID goes back to the program name.
void fstr_set_module_enum(FSTR_EXECUTABLE_ENUM exe);

// Flows of a compile: the stages a tool reports under their own names.
enum FSTR_FLOW_ENUM : int
{
    FSTR_FLOW_INVALID = 0,
    FSTR_FLOW_APP_NAME_FIT_PLACE = 1,
    FSTR_FLOW_APP_NAME_FIT_ROUTE = 2,
    FSTR_FLOW_APP_NAME_FIT_RETIME = 3,
    FSTR_FLOW_APP_NAME_FIT_FASTFORWARD = 4,
    FSTR_FLOW_APP_NAME_FIT_PLAN = 5,
    FSTR_FLOW_APP_NAME_FIT_FINALIZE = 6,
    // A flow script around a whole fitter run.
    FSTR_FLOW_APP_NAME_FIT_FLOW = 7,
    FSTR_FLOW_MAX = 8,
};

// Flow traits by the suite's numbers.
enum FSTR_FLOW_TRAIT_ENUM : int
{
    // The flow names only a debug channel; it keeps the tool's names.
    FSTR_FLOW_TRAIT_DEBUG_NAME_ONLY = 11,
};

// "" for a flow not known.
const char *fstr_get_app_name(FSTR_FLOW_ENUM flow);
const char *fstr_get_dbg_name(FSTR_FLOW_ENUM flow);
const char *fstr_get_short_app_name(FSTR_FLOW_ENUM flow);
bool fstr_test_trait_of(FSTR_FLOW_ENUM flow, int trait);

// Flows by name, as flow scripts name them: a flow's debug name ("fit_plan")
// exactly. FSTR_FLOW_INVALID, and false, for any other text.
FSTR_FLOW_ENUM fstr_get_flow_enum_by_string(const char *name);
bool fstr_exists_flow_enum_by_string(const char *name);

// The executable of a file name ("korvane_fit"); FSTR_EXECUTABLE_INVALID
// when none has it.
FSTR_EXECUTABLE_ENUM fstr_get_exe_enum_by_name(const char *exe_name);

struct Tcl_Interp;
// "::korvane::module_executable ?exe_name?": a script running in a plain Tcl
// shell says which of the suite's executables the process stands for (as
// fstr_set_module_enum); answers the module's executable name ("" for none).
// Registered with the platform package.
int flownames_tcl_setup(Tcl_Interp *interp);
