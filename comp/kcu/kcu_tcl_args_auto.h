#pragma once
// Argument parsing of "kcu_report_framework": the argument ids, the two
// name tables (full names and abbreviations), the command definition and its
// command object.
#include <cstdint>

#include "korvane_export.h"
#include "templatekit/ktl_string_id_hash.h"

struct STCL_CMD_DEFINITION;
class STCL_CMD;

enum KCU_AUTO_ARGUMENT_ENUM : int32_t
{
    KCU_AUTO_ARGUMENT_NONE = 0,
    KCU_AUTO_ARGUMENT_H = 1,
    KCU_AUTO_ARGUMENT_HELP = 2,
    KCU_AUTO_ARGUMENT_LONG_HELP = 3,
    KCU_AUTO_ARGUMENT_APP_NAME = 4,
    KCU_AUTO_ARGUMENT_COMMIT = 5,
    KCU_AUTO_ARGUMENT_PREPARE = 6,
    KCU_AUTO_ARGUMENT_STATUS = 7,
    // The id of a null or empty name.
    KCU_AUTO_ARGUMENT_END = 8,
};

// Id 1 to 7 to its name; any other id is an internal error.
KCU_API const char *kcu_get_argument_name(int id);
// A null or empty name gives 8, a full name its id, an abbreviation its id,
// anything else 0.
KCU_API int kcu_get_argument_id(const char *name);

// The two tables, built once on first use.
KCU_API const KTL_STRING_ID_HASH &kcu_get_argument_name_table();
KCU_API const KTL_STRING_ID_HASH &kcu_get_argument_abbreviation_table();

KCU_API extern const STCL_CMD_DEFINITION kcu_report_framework_definition;
// The command object, built from the definition on first use.
KCU_API STCL_CMD *kcu_get_report_framework_command();
