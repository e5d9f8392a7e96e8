// Argument tables of "kcu_report_framework". The binding layer reads the
// rows: app_name takes a value and must be given, the three flags may be.
#include "kcu_tcl_args_auto.h"

#include <iterator>

#include "kcu_msg.h"
#include "noticeboard/noticeboard.h"
#include "scriptbind/scriptbind.h"

namespace
{
using kcu::MODULE;

// Name texts indexed by id; index 0 is the empty text.
constexpr const char *k_names[] = {"", "h", "help", "long_help", "app_name", "commit", "prepare", "status"};
// Ties the list to the enum: an id added without a name stops the build, where otherwise
// k_names[id] could read past the end. Only the number of entries is checked, so their order must
// be kept equal to the enum's by hand.
static_assert(std::size(k_names) == KCU_AUTO_ARGUMENT_END);

// Maps a shortened spelling to the id of its full name.
struct ABBREVIATION
{
    const char *text;
    KCU_AUTO_ARGUMENT_ENUM id;
};

// Every abbreviation the command accepts. "h" is the full name of the short
// help form, so "he" and "hel" abbreviate help.
constexpr ABBREVIATION k_abbreviations[] = {
    {"a", KCU_AUTO_ARGUMENT_APP_NAME},     {"ap", KCU_AUTO_ARGUMENT_APP_NAME},
    {"app", KCU_AUTO_ARGUMENT_APP_NAME},   {"app_", KCU_AUTO_ARGUMENT_APP_NAME},
    {"app_n", KCU_AUTO_ARGUMENT_APP_NAME}, {"app_na", KCU_AUTO_ARGUMENT_APP_NAME},
    {"app_nam", KCU_AUTO_ARGUMENT_APP_NAME},
    {"c", KCU_AUTO_ARGUMENT_COMMIT},       {"co", KCU_AUTO_ARGUMENT_COMMIT},
    {"com", KCU_AUTO_ARGUMENT_COMMIT},     {"comm", KCU_AUTO_ARGUMENT_COMMIT},
    {"commi", KCU_AUTO_ARGUMENT_COMMIT},
    {"he", KCU_AUTO_ARGUMENT_HELP},        {"hel", KCU_AUTO_ARGUMENT_HELP},
    {"l", KCU_AUTO_ARGUMENT_LONG_HELP},    {"lo", KCU_AUTO_ARGUMENT_LONG_HELP},
    {"lon", KCU_AUTO_ARGUMENT_LONG_HELP},  {"long", KCU_AUTO_ARGUMENT_LONG_HELP},
    {"long_", KCU_AUTO_ARGUMENT_LONG_HELP}, {"long_h", KCU_AUTO_ARGUMENT_LONG_HELP},
    {"long_he", KCU_AUTO_ARGUMENT_LONG_HELP}, {"long_hel", KCU_AUTO_ARGUMENT_LONG_HELP},
    {"p", KCU_AUTO_ARGUMENT_PREPARE},      {"pr", KCU_AUTO_ARGUMENT_PREPARE},
    {"pre", KCU_AUTO_ARGUMENT_PREPARE},    {"prep", KCU_AUTO_ARGUMENT_PREPARE},
    {"prepa", KCU_AUTO_ARGUMENT_PREPARE},  {"prepar", KCU_AUTO_ARGUMENT_PREPARE},
    {"s", KCU_AUTO_ARGUMENT_STATUS},       {"st", KCU_AUTO_ARGUMENT_STATUS},
    {"sta", KCU_AUTO_ARGUMENT_STATUS},     {"stat", KCU_AUTO_ARGUMENT_STATUS},
    {"statu", KCU_AUTO_ARGUMENT_STATUS},
};
// The abbreviation table is sized for this many entries before it is filled.
constexpr uint32_t k_abbreviation_sizing = 66;

// The row of zeros ends the list, so new arguments go before it.
constexpr STCL_ARG_ROW k_rows[] = {
    {KCU_AUTO_ARGUMENT_APP_NAME, 1, STCL_ARG_KIND_REQUIRED, {}},
    {KCU_AUTO_ARGUMENT_COMMIT, 0, STCL_ARG_KIND_OPTIONAL, {}},
    {KCU_AUTO_ARGUMENT_PREPARE, 0, STCL_ARG_KIND_OPTIONAL, {}},
    {KCU_AUTO_ARGUMENT_STATUS, 0, STCL_ARG_KIND_OPTIONAL, {}},
    {0, 0, 0, {}},
};
} // namespace

// The table is filled on the first call, inside the initialiser of a local static, so it is filled
// once and no caller gets it half built.
const KTL_STRING_ID_HASH &kcu_get_argument_name_table()
{
    static const KTL_STRING_ID_HASH *const s_table = [] {
        static KTL_STRING_ID_HASH table;
        // Starting at the first real id keeps the empty text at index 0 out of the table.
        for (int id = KCU_AUTO_ARGUMENT_H; id < KCU_AUTO_ARGUMENT_END; ++id)
            table.insert_or_get(k_names[id]) = id;
        return &table;
    }();
    return *s_table;
}

const KTL_STRING_ID_HASH &kcu_get_argument_abbreviation_table()
{
    static const KTL_STRING_ID_HASH *const s_table = [] {
        static KTL_STRING_ID_HASH table;
        table.grow_check(k_abbreviation_sizing);
        for (const ABBREVIATION &a : k_abbreviations)
            table.insert_or_get(a.text) = a.id;
        return &table;
    }();
    return *s_table;
}

// Valid ids lie strictly between NONE and END; both limits are refused, although
// kcu_get_argument_id can answer either of them. Check its result before passing it on here.
const char *kcu_get_argument_name(int id)
{
    if (id <= KCU_AUTO_ARGUMENT_NONE || id >= KCU_AUTO_ARGUMENT_END)
    {
        MSG_INTERNAL_ERROR::report("The calling function has passed an illegal KCU_AUTO_ARGUMENT_ENUM", MODULE,
                                   __FILE__, __LINE__);
    }
    return k_names[id];
}

// Has two different failure answers: END for a null or empty name, NONE for a name that is not
// known. "prep" is no full name but is found as an abbreviation and gives PREPARE, while "prepx"
// is in neither table and gives NONE.
int kcu_get_argument_id(const char *name)
{
    if (name == nullptr || name[0] == '\0')
        return KCU_AUTO_ARGUMENT_END;
    // Full names are tried first, so an exact name takes precedence over an abbreviation with the
    // same spelling.
    if (const int32_t *id = kcu_get_argument_name_table().find(name))
        return *id;
    if (const int32_t *id = kcu_get_argument_abbreviation_table().find(name))
        return *id;
    return KCU_AUTO_ARGUMENT_NONE;
}

// The two lookup functions and the rows must agree on the ids, since they are handed over
// together.
const STCL_CMD_DEFINITION kcu_report_framework_definition = {
    "kcu", "kcu_report_framework", kcu_get_argument_name, kcu_get_argument_id, nullptr, nullptr, k_rows, nullptr,
    nullptr};

// Each call answers the same object, built on first use and kept in a static, so callers must not
// delete it.
STCL_CMD *kcu_get_report_framework_command()
{
    static STCL_CMD s_command(kcu_report_framework_definition);
    return &s_command;
}
