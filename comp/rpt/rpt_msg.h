#pragma once
// User messages of the report library: one factory per message of the
// catalogue. Each answers a new message that the caller posts and deletes; a
// warning whose id is suppressed comes back as its null form, which shows
// nothing when posted.
#include <cstdint>
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

#define RPT_MSG(KIND, NAME, ID, SEVERITY_1, PARAMS, ARGS, TEXT) RPT_API MSG_##KIND *new_##NAME PARAMS;
#include "rpt_msg_catalogue.def"

// The warning that the SEU FIT report is not available for the device.
RPT_API MSG_W *rpt_make_seu_not_available_warning();
