#pragma once
// User messages of the partial-reconfiguration library, built from the
// catalogue table, plus posting and debug helpers on the "KPR" channel.
#include <cstdint>
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

// Factories new_<NAME>, one per row of the catalogue: each answers a new
// error that the caller posts and deletes.
#define KPR_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT) KPR_API MSG_##KIND *new_##NAME PARAMS;
#include "kpr_msg_catalogue.def"

// Sets the report (null: the current report), posts, deletes; answers what the
// post answered.
KPR_API bool kpr_post_and_delete(MSG_POST *msg, MSG_REPORT *report = nullptr);

// One debug line on the "KPR" channel.
KPR_API int kpr_print_debug(MSG_D_LEVEL level, const char *format, ...) __attribute__((format(printf, 2, 3)));
