#pragma once
// User messages of the partial-reconfiguration library, plus posting and debug
// helpers on the "KPR" channel.
#include <cstdint>
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

// Factories: each answers a new error that the caller posts and deletes.
KPR_API MSG_E *new_EKPR_PRESERVED_PR_COTS_FUSA_PARTITION_MISSING_WIRELUT(const std::string &kind,
                                                                       const std::string &partition);
KPR_API MSG_E *new_EKPR_PR_POF_TOTAL_PR_PARTITION_COUNT_EXCEEDED(int32_t count, int32_t limit);
KPR_API MSG_E *new_EKPR_PR_POF_SIBLING_PARTITION_COUNT_EXCEEDED(int32_t count, const std::string &region,
                                                                int32_t limit);
KPR_API MSG_E *new_EKPR_PR_POF_PARTITION_DEPTH_EXCEEDED(int32_t levels, int32_t limit);
// A hexadecimal option text that is not what its reader expects.
KPR_API MSG_E *new_EKPR_ILLEGAL_HEX_OPTION_TEXT(const std::string &text, const std::string &expected);

// Sets the report (null: the current report), posts, deletes; answers what the
// post answered.
KPR_API bool kpr_post_and_delete(MSG_POST *msg, MSG_REPORT *report = nullptr);

// One debug line on the "KPR" channel.
KPR_API int kpr_print_debug(MSG_D_LEVEL level, const char *format, ...) __attribute__((format(printf, 2, 3)));
