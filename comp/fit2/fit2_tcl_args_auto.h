#pragma once
// Argument parsing of the fitter's commands, made from the option table in
// fit2_tcl_args_auto.def: the argument ids, the string-keyed hash tables of
// the resolvers, the command definitions and one parse entry per command.
#include <cstdint>
#include <string>

#include "korvane_export.h"
#include "templatekit/ktl_string_id_hash.h"

struct Tcl_Obj;
struct STCL_CMD_DEFINITION;
class STCL_ARGS;
class STCL_CMD;

enum FIT2_AUTO_ARGUMENT_ENUM : int32_t
{
    FIT2_AUTO_ARGUMENT_NONE = 0,
#define FIT2_ARGUMENT(NAME, UPPER, ID) FIT2_AUTO_ARGUMENT_##UPPER = ID,
#include "fit2_tcl_args_auto.def"
    FIT2_AUTO_ARGUMENT_END = 25,
};

// Index of each command in the command table.
enum FIT2_COMMAND_INDEX : int
{
#define FIT2_COMMAND(NAME, ROWS) FIT2_COMMAND_INDEX_##NAME,
#include "fit2_tcl_args_auto.def"
    FIT2_COMMAND_COUNT
};
static_assert(FIT2_COMMAND_COUNT == 43);

// The argument name tables: the shared text-to-id hash of the generated
// argument tables.
using FIT2_ARGUMENT_HASH = KTL_STRING_ID_HASH;

// Argument id 1 to 24 to its name; any other id is an internal error.
FIT2_API const char *fit2_get_argument_name(int id);

// The definition records of the 43 commands, in command-table order.
FIT2_API extern const STCL_CMD_DEFINITION fit2_fitter_command_specs[FIT2_COMMAND_COUNT];

// Resolution of an option text for a named command (as the command's own
// resolver answers it), and the command's prefix table; for tests and help.
// An unknown command answers 0 and null.
FIT2_API int fit2_resolve_argument(const char *command, const char *text);
FIT2_API const FIT2_ARGUMENT_HASH *fit2_get_argument_prefix_table(const char *command);

// The command object of a command, built from its definition on first use.
FIT2_API STCL_CMD *fit2_get_command_object(FIT2_COMMAND_INDEX command);

// The parse entries fit2_process_<command>_arguments.
#define FIT2_COMMAND(NAME, ROWS) \
    FIT2_API int fit2_process_##NAME##_arguments(STCL_ARGS *args, bool *done, int objc, Tcl_Obj *const objv[]);
#include "fit2_tcl_args_auto.def"
