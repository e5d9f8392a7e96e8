#pragma once
// Argument parsing of the fitter's commands, made from the option table in
// fit2_tcl_args_auto.def: the argument ids, the string-keyed hash tables of
// the resolvers, the command definitions and one parse entry per command.
#include <cstdint>
#include <deque>
#include <string>

#include "korvane_export.h"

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

// A chained hash map from a text to an argument id. Keys are pointers to
// texts that outlive the table; they are never copied.
class FIT2_API FIT2_ARGUMENT_HASH
{
public:
    FIT2_ARGUMENT_HASH();
    ~FIT2_ARGUMENT_HASH();
    FIT2_ARGUMENT_HASH(const FIT2_ARGUMENT_HASH &) = delete;
    FIT2_ARGUMENT_HASH &operator=(const FIT2_ARGUMENT_HASH &) = delete;

    // Bytes are taken as signed 8-bit values, whatever the platform's char.
    static uint32_t hash(const char *text);
    // The value of the text's entry; null when there is none.
    const int32_t *find(const char *text) const;
    // The value of the text's entry, made (value 0) when there is none.
    int32_t &insert_or_get(const char *text);
    // Grows the buckets when (n / 4) * 5 exceeds their count.
    void grow_check(uint32_t n);

    uint32_t bucket_count() const { return m_bucket_count; }
    uint32_t entry_count() const { return m_entry_count; }
    // The keys of one bucket's chain, from its head.
    std::deque<const char *> bucket_keys(uint32_t bucket) const;

private:
    struct NODE
    {
        const char *key;
        int32_t value;
        NODE *next;
    };
    uint32_t m_bucket_count;
    uint32_t m_entry_count = 0;
    NODE **m_buckets;
};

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
