#pragma once
// User messages of the hierarchy library: one factory per message, built from
// the catalogue table, plus posting and debug helpers on the "KHD" channel.
#include <cstdint>
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

// Sets the report (null: the current report), posts, deletes; answers what the
// post answered.
KHD_API bool khd_post_and_delete(MSG_POST *msg, MSG_REPORT *report = nullptr);

// One debug line on the "KHD" channel.
KHD_API int khd_print_debug(MSG_D_LEVEL level, const char *format, ...) __attribute__((format(printf, 2, 3)));
